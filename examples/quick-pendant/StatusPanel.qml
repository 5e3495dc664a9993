// The robot, safety and operational modes and the program's runtime state, in colour; greyed while
// the values are stale.
import QtQuick
import QtQuick.Layouts
import RobotProxy

GridLayout {
    id: panel

    required property RobotSession session

    readonly property var robotModeNames: ({
        "-1": "NoController", "0": "Disconnected", "1": "ConfirmSafety", "2": "Booting", "3": "PowerOff",
        "4": "PowerOn", "5": "Idle", "6": "BrakeReleasing", "7": "BackDrive", "8": "Running",
        "9": "Maintaince", "10": "Error", "11": "PowerOffing"
    })
    readonly property var safetyModeNames: ["Undefined", "Normal", "ReducedMode", "Recovery", "Violation",
        "ProtectiveStop", "SafeguardStop", "SystemEmergencyStop", "RobotEmergencyStop", "Fault"]
    readonly property var operationalModeNames: ["Disabled", "Automatic", "Manual"]
    readonly property var runtimeStateNames: ["Running", "Retracting", "Pausing", "Paused", "Stepping",
        "Stopping", "Stopped", "Aborting"]

    function robotModeColour(mode: int): color {
        switch (mode) {
        case RobotSession.RobotMode.Running:
            return "#5cb85c";
        case RobotSession.RobotMode.PowerOn:
        case RobotSession.RobotMode.Idle:
        case RobotSession.RobotMode.BrakeReleasing:
        case RobotSession.RobotMode.Booting:
        case RobotSession.RobotMode.PowerOffing:
            return "#f0ad4e";
        case RobotSession.RobotMode.Error:
            return "#d9534f";
        default:
            return "#b0b0b0";
        }
    }

    function safetyModeColour(mode: int): color {
        switch (mode) {
        case RobotSession.SafetyMode.Normal:
            return "#5cb85c";
        case RobotSession.SafetyMode.ReducedMode:
        case RobotSession.SafetyMode.Recovery:
            return "#f0ad4e";
        case RobotSession.SafetyMode.Undefined:
            return "#b0b0b0";
        default:
            return "#d9534f";
        }
    }

    columns: 2
    rowSpacing: 8
    columnSpacing: 8

    Lamp {
        objectName: "robotModeIndicator"
        Layout.fillWidth: true
        label: qsTr("Robot")
        value: panel.robotModeNames[panel.session.robotMode] ?? String(panel.session.robotMode)
        lampColour: panel.robotModeColour(panel.session.robotMode)
        dimmed: panel.session.stale
    }
    Lamp {
        objectName: "safetyModeIndicator"
        Layout.fillWidth: true
        label: qsTr("Safety")
        value: panel.safetyModeNames[panel.session.safetyMode] ?? String(panel.session.safetyMode)
        lampColour: panel.safetyModeColour(panel.session.safetyMode)
        dimmed: panel.session.stale
    }
    Lamp {
        objectName: "operationalModeIndicator"
        Layout.fillWidth: true
        label: qsTr("Mode")
        value: panel.operationalModeNames[panel.session.operationalMode] ?? String(panel.session.operationalMode)
        lampColour: panel.session.operationalMode === RobotSession.OperationalMode.Manual ? "#5bc0de" : "#c8d8e8"
        dimmed: panel.session.stale
    }
    Lamp {
        objectName: "runtimeStateIndicator"
        Layout.fillWidth: true
        label: qsTr("Program")
        value: panel.runtimeStateNames[panel.session.runtimeState] ?? String(panel.session.runtimeState)
        lampColour: panel.session.runtimeState === RobotSession.RuntimeState.Running ? "#5cb85c"
                    : panel.session.runtimeState === RobotSession.RuntimeState.Paused ? "#f0ad4e" : "#c8d8e8"
        dimmed: panel.session.stale
    }
}
