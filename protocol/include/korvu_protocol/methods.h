/*
 * Gives each RPC method its wire name as a string constant, grouped in structs that mirror the
 * interface classes of api.h, so the client and the simulator share one spelling. Each grouped
 * name is the struct's name, a dot and the member's name; the two free constants have no prefix
 * and take no robot. A name changed here changes what goes on the wire, so both ends must be
 * rebuilt together. Being char pointers, the constants compare equal with == only as pointers; to
 * match a name read off the wire, compare the text.
 */
#pragma once

/// @file
/// The names of the RPC server's methods, one constant each: the clients call them by these names and the
/// simulator serves them under the same. docs/wire-protocol.md gives their parameters and results.

namespace temla::korvu_protocol::method
{

/// Methods without a robot.
inline constexpr const char *kGetRobotNames = "getRobotNames";  ///< the names of the robots
// Like kGetRobotNames it takes no robot name; each robot-scoped method below takes one of the
// names kGetRobotNames lists, and the servers' code for an unknown one is kErrUnknownRobot.
inline constexpr const char *kGetAxisNames = "getAxisNames";    ///< the names of the external axes

/// Methods of RobotConfig: the robot's name comes first in their parameters.
struct RobotConfig {
    // The struct only groups the names; qualified as method::RobotConfig it does not clash with
    // the class common_interface::RobotConfig in api.h.
    static constexpr const char *getControlBoxType = "RobotConfig.getControlBoxType";
    static constexpr const char *getDof = "RobotConfig.getDof";
    static constexpr const char *getGravity = "RobotConfig.getGravity";
    // After the robot's name it takes the parameter's key, and the value comes back as text.
    static constexpr const char *getHardwareCustomParameters = "RobotConfig.getHardwareCustomParameters";
    static constexpr const char *getJointMaxAccelerations = "RobotConfig.getJointMaxAccelerations";
    static constexpr const char *getJointMaxPositions = "RobotConfig.getJointMaxPositions";
    static constexpr const char *getJointMaxSpeeds = "RobotConfig.getJointMaxSpeeds";
    static constexpr const char *getJointMinPositions = "RobotConfig.getJointMinPositions";
    // After the robot's name it takes a flag choosing the calibrated (true) or nominal (false)
    // parameters; the result maps "a", "d", "alpha", "theta" and "beta" to one value per joint.
    static constexpr const char *getKinematicsParam = "RobotConfig.getKinematicsParam";
    static constexpr const char *getRobotSubType = "RobotConfig.getRobotSubType";
    static constexpr const char *getRobotType = "RobotConfig.getRobotType";
    static constexpr const char *getTcpMaxAccelerations = "RobotConfig.getTcpMaxAccelerations";
    static constexpr const char *getTcpMaxSpeeds = "RobotConfig.getTcpMaxSpeeds";
    // The set* methods are commands: a refusal comes back as a negative command_result code, not
    // as an error answer; 0 means accepted.
    static constexpr const char *setPayload = "RobotConfig.setPayload";
    static constexpr const char *setTcpOffset = "RobotConfig.setTcpOffset";
};

/// Methods of RobotState: the robot's name comes first in their parameters.
struct RobotState {
    static constexpr const char *getHandleFirmwareVersion = "RobotState.getHandleFirmwareVersion";
    static constexpr const char *getHandleHardwareVersion = "RobotState.getHandleHardwareVersion";
    static constexpr const char *getHandleMode = "RobotState.getHandleMode";
    static constexpr const char *getHandleState = "RobotState.getHandleState";
    static constexpr const char *getHandleUniqueId = "RobotState.getHandleUniqueId";
    static constexpr const char *getJointFirmwareVersions = "RobotState.getJointFirmwareVersions";
    static constexpr const char *getJointHardwareVersions = "RobotState.getJointHardwareVersions";
    static constexpr const char *getJointUniqueIds = "RobotState.getJointUniqueIds";
    static constexpr const char *getMasterBoardFirmwareVersion = "RobotState.getMasterBoardFirmwareVersion";
    static constexpr const char *getMasterBoardHardwareVersion = "RobotState.getMasterBoardHardwareVersion";
    static constexpr const char *getMasterBoardUniqueId = "RobotState.getMasterBoardUniqueId";
    static constexpr const char *getPedestalFirmwareVersion = "RobotState.getPedestalFirmwareVersion";
    static constexpr const char *getPedestalHardwareVersion = "RobotState.getPedestalHardwareVersion";
    static constexpr const char *getPedestalUniqueId = "RobotState.getPedestalUniqueId";
    // Returns the mode as its RobotModeType number, for example 5 for Idle, which toString turns
    // into "RobotModeType.Idle".
    static constexpr const char *getRobotModeType = "RobotState.getRobotModeType";
    static constexpr const char *getSafetyModeType = "RobotState.getSafetyModeType";
    static constexpr const char *getSlaveBoardFirmwareVersion = "RobotState.getSlaveBoardFirmwareVersion";
    static constexpr const char *getSlaveBoardHardwareVersion = "RobotState.getSlaveBoardHardwareVersion";
    static constexpr const char *getSlaveBoardUniqueId = "RobotState.getSlaveBoardUniqueId";
    static constexpr const char *getSlowDownLevel = "RobotState.getSlowDownLevel";
    static constexpr const char *getToolFirmwareVersion = "RobotState.getToolFirmwareVersion";
    static constexpr const char *getToolHardwareVersion = "RobotState.getToolHardwareVersion";
    static constexpr const char *getToolUniqueId = "RobotState.getToolUniqueId";
};

/// Methods of RobotManage: the robot's name comes first in their parameters.
struct RobotManage {
    static constexpr const char *getOperationalMode = "RobotManage.getOperationalMode";
    static constexpr const char *isFreedriveEnabled = "RobotManage.isFreedriveEnabled";
    static constexpr const char *isLinkModeEnabled = "RobotManage.isLinkModeEnabled";
    // startup releases the brakes only of a powered, Idle robot, so it follows poweron; motion
    // commands before it get kNotPowered or kBrakesHeld.
    static constexpr const char *poweroff = "RobotManage.poweroff";
    static constexpr const char *poweron = "RobotManage.poweron";
    static constexpr const char *setFreedrive = "RobotManage.setFreedrive";
    static constexpr const char *setOperationalMode = "RobotManage.setOperationalMode";
    // The fraction, 0 to 1, scales the speed limits of every motion.
    static constexpr const char *setSpeedFraction = "RobotManage.setSpeedFraction";
    static constexpr const char *startup = "RobotManage.startup";
    // Without an active protective stop the result is command_result::kNothingToUnlock.
    static constexpr const char *unlockProtectiveStop = "RobotManage.unlockProtectiveStop";
};

/// Methods of MotionControl: the robot's name comes first in their parameters.
struct MotionControl {
    // A move is refused with kMoving while another runs, so a caller can poll this until it is
    // true before sending the next move.
    static constexpr const char *isSteady = "MotionControl.isSteady";
    static constexpr const char *moveCircle = "MotionControl.moveCircle";
    static constexpr const char *moveJoint = "MotionControl.moveJoint";
    static constexpr const char *moveLine = "MotionControl.moveLine";
    // The speed* jogs keep their speed only if sent again within the watchdog seconds; otherwise
    // the joints decelerate to a stop.
    static constexpr const char *speedJoint = "MotionControl.speedJoint";
    static constexpr const char *speedLine = "MotionControl.speedLine";
    static constexpr const char *stopMove = "MotionControl.stopMove";
};

/// Methods of IoControl: the robot's name comes first in their parameters.
struct IoControl {
    static constexpr const char *getConfigurableDigitalInputNum = "IoControl.getConfigurableDigitalInputNum";
    static constexpr const char *getConfigurableDigitalOutputNum =
        "IoControl.getConfigurableDigitalOutputNum";
    static constexpr const char *getHandleIoStatus = "IoControl.getHandleIoStatus";
    static constexpr const char *getStandardAnalogInputNum = "IoControl.getStandardAnalogInputNum";
    static constexpr const char *getStandardAnalogOutputNum = "IoControl.getStandardAnalogOutputNum";
    static constexpr const char *getStandardDigitalInputNum = "IoControl.getStandardDigitalInputNum";
    static constexpr const char *getStandardDigitalOutputNum = "IoControl.getStandardDigitalOutputNum";
    static constexpr const char *getStaticLinkInputNum = "IoControl.getStaticLinkInputNum";
    static constexpr const char *getStaticLinkOutputNum = "IoControl.getStaticLinkOutputNum";
    static constexpr const char *getToolAnalogInputNum = "IoControl.getToolAnalogInputNum";
    static constexpr const char *getToolAnalogOutputNum = "IoControl.getToolAnalogOutputNum";
    static constexpr const char *getToolDigitalInputNum = "IoControl.getToolDigitalInputNum";
    static constexpr const char *getToolDigitalOutputNum = "IoControl.getToolDigitalOutputNum";
    // Output indices are 0-based and must lie below the matching get*Num count; an index out of
    // range gives kInvalidArgument.
    static constexpr const char *setConfigurableDigitalOutput = "IoControl.setConfigurableDigitalOutput";
    static constexpr const char *setStandardAnalogOutput = "IoControl.setStandardAnalogOutput";
    static constexpr const char *setStandardDigitalOutput = "IoControl.setStandardDigitalOutput";
    static constexpr const char *setToolDigitalOutput = "IoControl.setToolDigitalOutput";
};

/// Methods of RegisterControl: the robot's name comes first in their parameters.
struct RegisterControl {
    // getBool and getInt32 take a default value that comes back when the controller has no
    // register of that name.
    static constexpr const char *getBool = "RegisterControl.getBool";
    static constexpr const char *getInt32 = "RegisterControl.getInt32";
    static constexpr const char *modbusGetSignalNames = "RegisterControl.modbusGetSignalNames";
    static constexpr const char *setBool = "RegisterControl.setBool";
    static constexpr const char *setInt32 = "RegisterControl.setInt32";
};

/// Methods of RuntimeMachine: the robot's name comes first in their parameters.
struct RuntimeMachine {
    // Returns the runtime state as its RuntimeState number, for example 6 for Stopped.
    static constexpr const char *getStatus = "RuntimeMachine.getStatus";
    static constexpr const char *pause = "RuntimeMachine.pause";
    static constexpr const char *resume = "RuntimeMachine.resume";
    // The program commands answer 0, kProgramNotAllowed (-1) when the runtime state forbids them
    // now, or kNoProgram (-2); start needs Stopped.
    static constexpr const char *start = "RuntimeMachine.start";
    static constexpr const char *step = "RuntimeMachine.step";
    // stop is refused only in Stopped; it deletes the task, so a later start runs from the first
    // line.
    static constexpr const char *stop = "RuntimeMachine.stop";
};

}  // namespace temla::korvu_protocol::method
