#pragma once

/// @file
/// The codes and levels of the robot messages both ends give a meaning: the controller raises them,
/// the library dispatches them. Every other code is a catalogue entry with a text and nothing more.

namespace temla::korvu_protocol
{

/// Robot-message codes.
enum class MessageCode : int {
    // Popups and halts (args: title, message, mode for a popup).
    Popup = 1,
    PopupDismiss = 2,
    SystemHalt = 3,
    General = 5,  ///< "%1": text messages and script errors
    PopupDismissById = 6,
    // Controller events.
    ModbusSignalCreated = 10,
    ModbusSignalRemoved = 11,
    Silent = 12,
    RuntimeContext = 13,      ///< args: task, line, index, comment
    InterpreterContext = 14,  ///< args as RuntimeContext
    ProgramLoaded = 15,       ///< args: program name
    TaskDeleted = 16,         ///< args: task
    PnValueChanged = 30,
    PnConnectionChanged = 31,
    PnioDeviceChanged = 32,
    PnioNetworkChanged = 33,
    IcmStatusChanged = 40,
    EipValueChanged = 50,
    EipConnectionChanged = 51,
    TeachPendantEnabled = 60080,
    // Axis errors: a range.
    AxisErrorFirst = 11001,
    AxisErrorLast = 11999,
    // Robot events and state changes.
    PositionDeviates = 30009,  ///< the default cause of a protective stop
    RobotCollision = 30014,
    OperationalModeChanged = 30027,
    JointMovedDuringPoweroff = 30031,
    WrongSafetyMode = 30038,
    SafetyModeChanged = 30039,
    RobotEmergencyStop = 30044,
    RobotModeChanged = 30045,
    WrongRobotMode = 30046,
    OutOfReach = 30047,
    PlanFailed = 30048,
    PowerOnSystemEmergencyStop = 30052,
    PowerOnRobotEmergencyStop = 30053,
    StartupSystemEmergencyStop = 30056,
    StartupRobotEmergencyStop = 30057,
    FreedriveChanged = 30083,
    RobotTypeChanged = 30200,
    LinkModeChanged = 30201,
    SlowDownChanged = 30307,
    ToolSensorChanged = 30419,
    ToolSensorRemoved = 30420,
    ToolSensorStatus = 30432,
};

/// The code's number.
constexpr int code(MessageCode message)
{
    return static_cast<int>(message);
}

/// Message levels: up to kLevelWarning the operator sees a popup; state changes are informational.
constexpr int kLevelError = 1;
constexpr int kLevelWarning = 2;
constexpr int kLevelInfo = 3;

}  // namespace temla::korvu_protocol
