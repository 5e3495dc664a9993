// The controller's address, the session's state with a busy indicator while it (re)connects, the
// last error, and the robot selector.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import RobotProxy

ToolBar {
    id: bar

    required property RobotSession session

    readonly property var stateNames: ["Disconnected", "Connecting", "LoggingIn", "Ready", "Reconnecting", "Failed"]
    readonly property bool connecting: session.state === RobotSession.Connecting
                                       || session.state === RobotSession.LoggingIn
                                       || session.state === RobotSession.Reconnecting

    implicitHeight: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 16

        Label {
            objectName: "hostLabel"
            text: bar.session.host
            font.pixelSize: 18
        }
        Rectangle {
            objectName: "connectionIndicator"
            implicitWidth: 20
            implicitHeight: 20
            radius: 10
            color: bar.session.state === RobotSession.Ready ? (bar.session.stale ? "#f0ad4e" : "#5cb85c")
                   : bar.session.state === RobotSession.Failed ? "#d9534f" : "#b0b0b0"
        }
        Label {
            objectName: "connectionState"
            text: bar.stateNames[bar.session.state] + (bar.session.stale && bar.session.state === RobotSession.Ready
                                                        ? " (stale)" : "")
            font.pixelSize: 18
            font.bold: true
        }
        BusyIndicator {
            objectName: "reconnectIndicator"
            implicitWidth: 40
            implicitHeight: 40
            running: bar.connecting
            visible: running
        }
        Label {
            objectName: "lastError"
            Layout.fillWidth: true
            text: bar.session.state === RobotSession.Ready ? "" : bar.session.lastError
            color: "#b02020"
            elide: Text.ElideRight
        }
        Label {
            text: qsTr("Robot")
            font.pixelSize: 16
        }
        ComboBox {
            objectName: "robotSelector"
            implicitWidth: 200
            implicitHeight: 48
            model: bar.session.robotNames
            currentIndex: bar.session.robotIndex
            enabled: bar.session.state === RobotSession.Ready
            onActivated: (index) => bar.session.selectRobot(index)
        }
    }
}
