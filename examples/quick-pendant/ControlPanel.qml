// Power on, brake release, power off and unlock, each enabled only when the robot can take it now;
// the operational mode and the speed slider. A command that does not end Done is reported.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import RobotProxy

ColumnLayout {
    id: panel

    required property RobotSession session
    // Set by the pendant for the panels: whether the values are current.
    required property bool live
    property string report

    readonly property bool safe: session.safetyMode === RobotSession.SafetyMode.Normal
                                 || session.safetyMode === RobotSession.SafetyMode.ReducedMode
    readonly property bool powered: session.robotMode === RobotSession.RobotMode.Idle
                                    || session.robotMode === RobotSession.RobotMode.Running
                                    || session.robotMode === RobotSession.RobotMode.BackDrive
                                    || session.robotMode === RobotSession.RobotMode.BrakeReleasing
                                    || session.robotMode === RobotSession.RobotMode.PowerOn

    function follow(what: string, command: RobotCommand) {
        command.finished.connect(result => {
            const outcomes = ["", qsTr("refused"), qsTr("aborted"), qsTr("timed out")];
            panel.report = result.outcome === RobotCommand.Done ? ""
                           : what + " " + outcomes[result.outcome] + (result.text ? ": " + result.text : "");
        });
    }

    spacing: 8

    GridLayout {
        columns: 2
        rowSpacing: 8
        columnSpacing: 8
        Layout.fillWidth: true

        Button {
            objectName: "powerOnButton"
            Layout.fillWidth: true
            implicitHeight: 64
            text: qsTr("Power on")
            enabled: panel.live && panel.session.robotMode === RobotSession.RobotMode.PowerOff
            onClicked: panel.follow(text, panel.session.powerOn())
        }
        Button {
            objectName: "brakeReleaseButton"
            Layout.fillWidth: true
            implicitHeight: 64
            text: qsTr("Release brakes")
            enabled: panel.live && panel.session.robotMode === RobotSession.RobotMode.Idle && panel.safe
            onClicked: panel.follow(text, panel.session.releaseBrakes())
        }
        Button {
            objectName: "powerOffButton"
            Layout.fillWidth: true
            implicitHeight: 64
            text: qsTr("Power off")
            enabled: panel.live && panel.powered
            onClicked: panel.follow(text, panel.session.powerOff())
        }
        Button {
            objectName: "unlockButton"
            Layout.fillWidth: true
            implicitHeight: 64
            text: qsTr("Unlock")
            enabled: panel.live && panel.session.safetyMode === RobotSession.SafetyMode.ProtectiveStop
            onClicked: panel.follow(text, panel.session.unlockProtectiveStop())
        }
    }
    Switch {
        objectName: "manualModeSwitch"
        implicitHeight: 56
        text: qsTr("Manual mode (jogging)")
        enabled: panel.live
        checked: panel.session.operationalMode === RobotSession.OperationalMode.Manual
        onToggled: panel.follow(qsTr("Operational mode"), panel.session.setOperationalMode(
            checked ? RobotSession.OperationalMode.Manual : RobotSession.OperationalMode.Automatic))
    }
    RowLayout {
        Layout.fillWidth: true
        Label {
            text: qsTr("Speed")
            font.pixelSize: 16
        }
        Slider {
            id: speed
            objectName: "speedSlider"
            Layout.fillWidth: true
            implicitHeight: 56
            from: 0
            to: 1
            stepSize: 0.01
            enabled: panel.live
            // Follows the controller except while the operator drags it.
            value: panel.session.speedFraction
            onPressedChanged: {
                if (!pressed) {
                    panel.follow(qsTr("Speed"), panel.session.setSpeedFraction(value));
                }
            }
        }
        Label {
            objectName: "speedValue"
            text: Math.round(speed.value * 100) + " %"
            font.pixelSize: 16
            Layout.preferredWidth: 56
        }
    }
    Label {
        objectName: "commandReport"
        Layout.fillWidth: true
        text: panel.report
        color: "#b02020"
        wrapMode: Text.Wrap
    }
}
