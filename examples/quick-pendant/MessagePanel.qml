// The robot messages, newest first, with a level filter.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import RobotProxy

ColumnLayout {
    id: panel

    required property RobotSession session
    readonly property var levelNames: ["debug", "warning", "error", "fatal"]
    readonly property var levelColours: ["#707070", "#b07000", "#c02020", "#800000"]

    spacing: 4

    RobotMessageModel {
        id: messageModel
        objectName: "messageModel"
        session: panel.session
        minimumLevel: levelFilter.currentIndex
        // Nobody reads a flood of messages row by row: the list moves at most four times a second.
        updateInterval: 250
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTr("Messages")
            font.pixelSize: 16
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            text: qsTr("from level")
        }
        ComboBox {
            id: levelFilter
            objectName: "levelFilter"
            implicitHeight: 44
            model: panel.levelNames
        }
    }
    Frame {
        Layout.fillWidth: true
        Layout.fillHeight: true
        padding: 2
        ListView {
            objectName: "messageList"
            anchors.fill: parent
            clip: true
            model: messageModel
            // Under a flood of messages the rows shift on every update: reuse their items.
            reuseItems: true
            delegate: Item {
                id: message
                required property date time
                required property int level
                required property string source
                required property string text
                width: ListView.view.width
                height: line.implicitHeight + 4
                Text {
                    id: line
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: panel.levelColours[message.level] ?? "#000000"
                    text: Qt.formatTime(message.time, "hh:mm:ss") + "  " + message.source + ": " + message.text
                }
            }
        }
    }
}
