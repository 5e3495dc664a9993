// The joints in degrees and the TCP in mm and degrees, each with hold-to-jog buttons: held, the axis
// jogs (at the controller's speed fraction); released, it stops. The session renews the jog's watchdog
// while the button is held.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import RobotProxy

ColumnLayout {
    id: panel

    required property RobotSession session
    required property bool live

    // Jog speeds before the speed fraction: joints rad/s, TCP m/s and rad/s.
    readonly property real jointSpeed: 0.3
    readonly property real linearSpeed: 0.05
    readonly property real angularSpeed: 0.2
    readonly property real acceleration: 1.0
    readonly property bool canJog: live && session.robotMode === RobotSession.RobotMode.Running
                                   && session.operationalMode === RobotSession.OperationalMode.Manual
                                   && (session.safetyMode === RobotSession.SafetyMode.Normal
                                       || session.safetyMode === RobotSession.SafetyMode.ReducedMode)
    readonly property var tcpNames: ["X", "Y", "Z", "RX", "RY", "RZ"]

    function degrees(radians: real): string {
        return (radians * 180 / Math.PI).toFixed(2) + " °";
    }

    function tcpText(axis: int, value: real): string {
        return axis < 3 ? (value * 1000).toFixed(1) + " mm" : panel.degrees(value);
    }

    function jog(cartesian: bool, axis: int, direction: int) {
        const v = [0, 0, 0, 0, 0, 0];
        v[axis] = direction * (!cartesian ? jointSpeed : axis < 3 ? linearSpeed : angularSpeed);
        if (cartesian) {
            session.jogLine(v, acceleration);
        } else {
            session.jogJoint(v, acceleration);
        }
    }

    spacing: 4

    Label {
        text: qsTr("Joints")
        font.pixelSize: 16
        font.bold: true
    }
    Repeater {
        model: 6
        delegate: AxisRow {
            required property int index
            objectName: "joint" + index
            name: "J" + (index + 1)
            axis: index
            value: panel.session.jointPositions.length > index ? panel.degrees(panel.session.jointPositions[index]) : "–"
            stale: panel.session.stale
            jogEnabled: panel.canJog
            onJogged: (direction) => panel.jog(false, index, direction)
            onStopped: panel.session.stopJog()
        }
    }
    Label {
        text: qsTr("Tool (base frame)")
        font.pixelSize: 16
        font.bold: true
    }
    Repeater {
        model: 6
        delegate: AxisRow {
            required property int index
            objectName: "tcp" + index
            name: panel.tcpNames[index]
            axis: index
            value: panel.session.tcpPose.length > index ? panel.tcpText(index, panel.session.tcpPose[index]) : "–"
            stale: panel.session.stale
            jogEnabled: panel.canJog
            onJogged: (direction) => panel.jog(true, index, direction)
            onStopped: panel.session.stopJog()
        }
    }
}
