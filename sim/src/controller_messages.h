/*
 * Header-only set of constants and predicates for the controller's units. Each kMsg constant is
 * computed at compile time from korvu_protocol::code for one MessageCode. The three level names
 * are brought in so the units can use them unqualified. The tests are all inline and depend only
 * on their argument.
 */
#pragma once

#include <cmath>
#include <vector>

#include "korvu_protocol/message_codes.h"
#include "korvu_protocol/types.h"

// What the controller's two units (modes and safety, moves) share: the robot message codes it
// sends, their levels, and the tests on modes and arguments.
namespace temla::korvu_sim::controller
{

using common_interface::RobotModeType;
using common_interface::SafetyModeType;

// Robot message codes the controller sends, by the names its units use.
using korvu_protocol::MessageCode;
// Each name is only an alias for an existing message code; this header adds no codes of its own.
// Being constexpr, korvu_protocol::code must be usable in constant expressions.
constexpr int kMsgCollision = korvu_protocol::code(MessageCode::RobotCollision);
constexpr int kMsgOperationalMode = korvu_protocol::code(MessageCode::OperationalModeChanged);
constexpr int kMsgMovedWhilePoweredOff = korvu_protocol::code(MessageCode::JointMovedDuringPoweroff);
constexpr int kMsgWrongSafetyMode = korvu_protocol::code(MessageCode::WrongSafetyMode);
constexpr int kMsgSafetyMode = korvu_protocol::code(MessageCode::SafetyModeChanged);
constexpr int kMsgRobotEmergencyStop = korvu_protocol::code(MessageCode::RobotEmergencyStop);
constexpr int kMsgRobotMode = korvu_protocol::code(MessageCode::RobotModeChanged);
constexpr int kMsgWrongRobotMode = korvu_protocol::code(MessageCode::WrongRobotMode);
constexpr int kMsgOutOfReach = korvu_protocol::code(MessageCode::OutOfReach);
constexpr int kMsgPlanFailed = korvu_protocol::code(MessageCode::PlanFailed);
constexpr int kMsgPowerOnSystemEmergencyStop = korvu_protocol::code(MessageCode::PowerOnSystemEmergencyStop);
constexpr int kMsgPowerOnRobotEmergencyStop = korvu_protocol::code(MessageCode::PowerOnRobotEmergencyStop);
constexpr int kMsgStartupSystemEmergencyStop = korvu_protocol::code(MessageCode::StartupSystemEmergencyStop);
constexpr int kMsgStartupRobotEmergencyStop = korvu_protocol::code(MessageCode::StartupRobotEmergencyStop);
constexpr int kMsgFreedrive = korvu_protocol::code(MessageCode::FreedriveChanged);
constexpr int kMsgSlowDown = korvu_protocol::code(MessageCode::SlowDownChanged);

using korvu_protocol::kLevelError;
using korvu_protocol::kLevelInfo;
using korvu_protocol::kLevelWarning;

// Relies on the enum's declared order: every mode from PowerOn through Maintaince, both ends
// included, counts as powered, and any mode declared between them would count too.
inline bool powered(RobotModeType mode)
{
    return mode >= RobotModeType::PowerOn && mode <= RobotModeType::Maintaince;
}

// Only the system and robot emergency stops match; every other safety mode returns false.
inline bool emergency(SafetyModeType mode)
{
    return mode == SafetyModeType::SystemEmergencyStop || mode == SafetyModeType::RobotEmergencyStop;
}

// Motion is allowed in Normal and ReducedMode only; any other safety mode, both emergency stops
// included, blocks it.
inline bool safetyAllowsMotion(SafetyModeType mode)
{
    return mode == SafetyModeType::Normal || mode == SafetyModeType::ReducedMode;
}

// An empty vector passes, since std::all_of finds no counterexample; a single NaN or infinity
// anywhere makes it false.
inline bool allFinite(const std::vector<double> &values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Rejects NaN, both infinities, zero and negatives: 0.0 and -1.0 fail, 1e-9 passes.
inline bool positive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

}  // namespace temla::korvu_sim::controller
