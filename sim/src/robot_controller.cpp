/*
 * Applies commands and events to one RobotRuntime inside a ControllerState: power, brake release,
 * freedrive, operational and safety modes, moves, I/O, payload and stops. Mode changes that take
 * time are recorded by schedule() as a ModeTransition. advance() counts that transition down,
 * enters its target mode, and steps the active Motion with its speed scale. Each change a client
 * should hear of is pushed by send() as a RobotMsg onto the state's outbox; nothing here delivers
 * it further. Stops of any cause go through brake(), which swaps the motion for a braking ramp and
 * sets motion_is_stop.
 */
#include "robot_controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "controller_messages.h"
#include "kinematics.h"
#include "motion.h"

namespace temla::korvu_sim
{
namespace
{

namespace result = common_interface::command_result;
using common_interface::OperationalModeType;
using common_interface::RobotModeType;
using common_interface::SafetyModeType;
using namespace controller;

// Any value other than Disabled or Automatic is named as Manual.
const char *operationalModeName(OperationalModeType mode)
{
    switch (mode) {
        case OperationalModeType::Disabled:
            return "OperationalModeType.Disabled";
        case OperationalModeType::Automatic:
            return "OperationalModeType.Automatic";
        default:
            return "OperationalModeType.Manual";
    }
}

}  // namespace

// Returns the first robot with that name, or nullptr when none matches.
RobotRuntime *findRobot(ControllerState &state, const std::string &name)
{
    for (auto &robot : state.robots) {
        if (robot.model.name == name) {
            return &robot;
        }
    }
    return nullptr;
}

// The timestamp is wall-clock milliseconds since the epoch, and the source is the robot's name.
// The message is only queued on the outbox.
void RobotController::send(int code, int level, std::vector<std::string> args)
{
    common_interface::RobotMsg message;
    message.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    message.level = level;
    message.code = code;
    message.source = robot.model.name;
    message.args = std::move(args);
    state.outbox.push(std::move(message));
}

// Entering a mode drops any pending transition, so a direct change cancels a scheduled one.
void RobotController::enterMode(RobotModeType mode)
{
    robot.model.robot_mode = mode;
    robot.transition.reset();
    send(kMsgRobotMode, kLevelInfo, {common_interface::toString(mode)});
}

void RobotController::enterSafetyMode(SafetyModeType mode)
{
    robot.model.safety_mode = mode;
    send(kMsgSafetyMode, kLevelInfo, {common_interface::toString(mode)});
}

// Overwrites any transition still pending.
void RobotController::schedule(RobotModeType to, double seconds)
{
    robot.transition = ModeTransition{to, seconds};
}

// For example, PowerOn gives kNotPowered, and Idle or BrakeReleasing gives kBrakesHeld; a warning
// naming the mode is sent either way.
int RobotController::refuseWrongMode()
{
    const RobotModeType mode = robot.model.robot_mode;
    send(kMsgWrongRobotMode, kLevelWarning, {common_interface::toString(mode)});
    return mode == RobotModeType::Idle || mode == RobotModeType::BrakeReleasing ? result::kBrakesHeld
                                                                                : result::kNotPowered;
}

// Emergency is checked before mode, so a powered arm under an emergency stop is still refused. An
// already powered arm is accepted silently, and only PowerOff starts power-on, which reaches Idle
// after timings.power_on.
int RobotController::powerOn()
{
    const SafetyModeType safety = robot.model.safety_mode;
    if (emergency(safety)) {
        send(safety == SafetyModeType::SystemEmergencyStop ? kMsgPowerOnSystemEmergencyStop
                                                           : kMsgPowerOnRobotEmergencyStop,
             kLevelWarning);
        return result::kEmergencyStop;
    }
    const RobotModeType mode = robot.model.robot_mode;
    if (powered(mode)) {
        return result::kAccepted;
    }
    if (mode != RobotModeType::PowerOff) {
        return refuseWrongMode();
    }
    enterMode(RobotModeType::PowerOn);
    schedule(RobotModeType::Idle, robot.model.timings.power_on);
    return result::kAccepted;
}

// Accepted silently in PowerOff or PowerOffing. Any motion stops at once with no ramp, and
// freedrive is switched off with its own message.
int RobotController::powerOff()
{
    const RobotModeType mode = robot.model.robot_mode;
    if (mode == RobotModeType::PowerOff || mode == RobotModeType::PowerOffing) {
        return result::kAccepted;
    }
    // The brakes catch the arm where it is.
    robot.motion.reset();
    robot.jog = nullptr;
    std::fill(robot.joints.qd.begin(), robot.joints.qd.end(), 0.0);
    if (robot.model.freedrive_enabled) {
        robot.model.freedrive_enabled = false;
        send(kMsgFreedrive, kLevelInfo, {"false"});
    }
    enterMode(RobotModeType::PowerOffing);
    schedule(RobotModeType::PowerOff, robot.model.timings.power_off);
    return result::kAccepted;
}

// Running or BrakeReleasing is accepted silently; only Idle releases the brakes, which reaches
// Running after timings.brake_release. The safety mode is checked after the robot mode.
int RobotController::startup()
{
    const SafetyModeType safety = robot.model.safety_mode;
    if (emergency(safety)) {
        send(safety == SafetyModeType::SystemEmergencyStop ? kMsgStartupSystemEmergencyStop
                                                           : kMsgStartupRobotEmergencyStop,
             kLevelWarning);
        return result::kEmergencyStop;
    }
    const RobotModeType mode = robot.model.robot_mode;
    if (mode == RobotModeType::Running || mode == RobotModeType::BrakeReleasing) {
        return result::kAccepted;
    }
    if (mode != RobotModeType::Idle) {
        send(kMsgWrongRobotMode, kLevelWarning, {common_interface::toString(mode)});
        return result::kNotPowered;
    }
    if (!safetyAllowsMotion(safety)) {
        send(kMsgWrongSafetyMode, kLevelWarning, {common_interface::toString(safety)});
        return result::kSafetyStop;
    }
    enterMode(RobotModeType::BrakeReleasing);
    schedule(RobotModeType::Running, robot.model.timings.brake_release);
    return result::kAccepted;
}

// Enabling needs everything a move needs, so freedrive cannot start during a move; disabling is
// always accepted.
int RobotController::setFreedrive(bool enable)
{
    if (enable == robot.model.freedrive_enabled) {
        return result::kAccepted;
    }
    if (enable) {
        if (int refusal = motionRefusal(false)) {
            return refusal;
        }
    }
    robot.model.freedrive_enabled = enable;
    send(kMsgFreedrive, kLevelInfo, {enable ? "true" : "false"});
    return result::kAccepted;
}

// The range check depends on the enum order from Disabled to Manual. The mode is written and
// announced even when it is unchanged.
int RobotController::setOperationalMode(OperationalModeType mode)
{
    if (mode < OperationalModeType::Disabled || mode > OperationalModeType::Manual) {
        return result::kInvalidArgument;
    }
    robot.model.operational_mode = mode;
    // Jogging belongs to Manual mode: leaving it ends a jog.
    if (mode != OperationalModeType::Manual && robot.jog) {
        brake(std::nullopt, std::nullopt);
    }
    send(kMsgOperationalMode, kLevelInfo, {operationalModeName(mode)});
    return result::kAccepted;
}

// Unlocking needs the arm to stand still; while it moves, the stop stays and kMoving is returned.
int RobotController::unlockProtectiveStop()
{
    const SafetyModeType safety = robot.model.safety_mode;
    if (emergency(safety)) {
        return result::kEmergencyStop;
    }
    if (safety != SafetyModeType::ProtectiveStop) {
        return result::kNothingToUnlock;
    }
    if (!isSteady()) {
        return result::kMoving;
    }
    enterSafetyMode(SafetyModeType::Normal);
    return result::kAccepted;
}

// isfinite rejects NaN and infinities before the range test.
int RobotController::setSpeedFraction(double fraction)
{
    if (!std::isfinite(fraction) || fraction < 0.0 || fraction > 1.0) {
        return result::kInvalidArgument;
    }
    robot.model.speed_fraction = fraction;
    return result::kAccepted;
}

// Order of checks: emergency, robot mode, safety, freedrive, Manual for jogs, then a running
// motion. A jog may replace a running jog but no other motion. Callers test the result as a truth
// value, so kAccepted reads as no refusal.
int RobotController::motionRefusal(bool jogging)
{
    const SafetyModeType safety = robot.model.safety_mode;
    if (emergency(safety)) {
        send(kMsgWrongSafetyMode, kLevelWarning, {common_interface::toString(safety)});
        return result::kEmergencyStop;
    }
    if (robot.model.robot_mode != RobotModeType::Running) {
        return refuseWrongMode();
    }
    if (!safetyAllowsMotion(safety)) {
        send(kMsgWrongSafetyMode, kLevelWarning, {common_interface::toString(safety)});
        return result::kSafetyStop;
    }
    if (robot.model.freedrive_enabled) {
        return result::kFreedriveActive;
    }
    if (jogging && robot.model.operational_mode != OperationalModeType::Manual) {
        return result::kAutomaticMode;
    }
    if (robot.motion && !(jogging && robot.jog)) {
        return result::kMoving;
    }
    return result::kAccepted;
}

bool RobotController::validJoints(const std::vector<double> &values) const
{
    return values.size() == robot.joints.q.size() && allFinite(values);
}

// Caps each joint's limit at the request; for example, limits {3, 3, 2} with a request of 2.5 give
// {2.5, 2.5, 2}.
std::vector<double> RobotController::limited(const std::vector<double> &joint_limits, double requested) const
{
    std::vector<double> bounds(joint_limits);
    for (double &b : bounds) {
        b = std::min(b, requested);
    }
    return bounds;
}

std::vector<double> RobotController::currentPose() const
{
    return tcpPose(robot.model, robot.joints.q);
}

// A new motion replaces any old one and clears the jog and the stop flag.
void RobotController::start(std::unique_ptr<Motion> motion)
{
    robot.jog = nullptr;
    robot.motion_is_stop = false;
    robot.motion = std::move(motion);
}

// Bad arguments are rejected before motionRefusal, so they raise no warning message. A target
// outside any joint's limits sends a plan-failed warning.
int RobotController::moveJoint(const std::vector<double> &q, double speed, double acceleration)
{
    if (!validJoints(q) || !positive(speed) || !positive(acceleration)) {
        return result::kInvalidArgument;
    }
    if (int refusal = motionRefusal(false)) {
        return refusal;
    }
    const RobotModel &m = robot.model;
    for (size_t j = 0; j < q.size(); ++j) {
        if (q[j] < m.joint_min_positions[j] || q[j] > m.joint_max_positions[j]) {
            send(kMsgPlanFailed, kLevelWarning);
            return result::kOutsideJointLimits;
        }
    }
    start(makeJointMove(robot.joints.q, q, limited(m.joint_max_speeds, speed),
                        limited(m.joint_max_accelerations, acceleration)));
    return result::kAccepted;
}

// With no motion, or with a stop ramp already running, the call is accepted unchanged, so repeated
// stops do not restart the ramp.
int RobotController::stopMove(double deceleration)
{
    if (!positive(deceleration)) {
        return result::kInvalidArgument;
    }
    if (robot.motion && !robot.motion_is_stop) {
        brake(std::nullopt, deceleration);
    }
    return result::kAccepted;
}

// Needs both no motion and all joint velocities exactly zero; advance() zeroes them when a motion
// ends.
bool RobotController::isSteady() const
{
    return !robot.motion &&
           std::all_of(robot.joints.qd.begin(), robot.joints.qd.end(), [](double v) { return v == 0.0; });
}

// The stored velocities are replaced by the scaled ones before the ramp is built. For example,
// with motionScale 0.5 a joint streamed at 1.0 starts braking from 0.5. A given deceleration caps
// each joint's maximum acceleration.
void RobotController::brake(std::optional<double> within_seconds, std::optional<double> deceleration)
{
    // Braking starts from the speeds as streamed, whatever the speed fraction was.
    const double scale = robot.motion_is_stop ? 1.0 : motionScale(robot.model);
    JointState now = robot.joints;
    for (double &v : now.qd) {
        v *= scale;
    }
    std::vector<double> decelerations = robot.model.joint_max_accelerations;
    if (deceleration) {
        decelerations = limited(decelerations, *deceleration);
    }
    robot.joints = now;
    robot.motion = makeBraking(now, decelerations, within_seconds);
    robot.jog = nullptr;
    robot.motion_is_stop = true;
}

// Any bank other than Standard or Tool writes the configurable word. For example, with a count of
// 8, index 3 sets or clears bit 0b1000, and index 8 gives kInvalidArgument.
int RobotController::setDigitalOutput(DigitalBank bank, int index, bool value)
{
    IoValues &io = robot.model.io_values;
    const auto [word, count] = [&]() -> std::pair<std::uint64_t *, int> {
        switch (bank) {
            case DigitalBank::Standard:
                return {&io.standard_digital_output, robot.model.io.standard_digital_output};
            case DigitalBank::Tool:
                return {&io.tool_digital_output, robot.model.io.tool_digital_output};
            default:
                return {&io.configurable_digital_output, robot.model.io.configurable_digital_output};
        }
    }();
    if (index < 0 || index >= std::min(count, 64)) {
        return result::kInvalidArgument;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    *word = value ? (*word | bit) : (*word & ~bit);
    return result::kAccepted;
}

// Same bounds as setDigitalOutput, but the result is a bool and no code is returned.
bool RobotController::setDigitalInput(DigitalBank bank, int index, bool value)
{
    IoValues &io = robot.model.io_values;
    const auto [word, count] = [&]() -> std::pair<std::uint64_t *, int> {
        switch (bank) {
            case DigitalBank::Standard:
                return {&io.standard_digital_input, robot.model.io.standard_digital_input};
            case DigitalBank::Tool:
                return {&io.tool_digital_input, robot.model.io.tool_digital_input};
            default:
                return {&io.configurable_digital_input, robot.model.io.configurable_digital_input};
        }
    }();
    if (index < 0 || index >= std::min(count, 64)) {
        return false;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    *word = value ? (*word | bit) : (*word & ~bit);
    return true;
}

// The index must fall within the analog input vector and the value must be finite.
bool RobotController::setAnalogInput(int index, double value)
{
    auto &inputs = robot.model.io_values.standard_analog_input;
    if (index < 0 || static_cast<size_t>(index) >= inputs.size() || !std::isfinite(value)) {
        return false;
    }
    inputs[static_cast<size_t>(index)] = value;
    return true;
}

int RobotController::setAnalogOutput(int index, double value)
{
    auto &outputs = robot.model.io_values.standard_analog_output;
    if (index < 0 || static_cast<size_t>(index) >= outputs.size() || !std::isfinite(value)) {
        return result::kInvalidArgument;
    }
    outputs[static_cast<size_t>(index)] = value;
    return result::kAccepted;
}

// Needs exactly six finite values and is refused during any motion, stop ramps included.
int RobotController::setTcpOffset(const std::vector<double> &offset)
{
    if (offset.size() != 6 || !allFinite(offset)) {
        return result::kInvalidArgument;
    }
    if (robot.motion) {
        return result::kMoving;
    }
    robot.model.tcp_offset = offset;
    return result::kAccepted;
}

// Mass must be finite and non-negative, and the centre of gravity must be exactly three finite
// values.
int RobotController::setPayload(double mass, const std::vector<double> &cog)
{
    if (!std::isfinite(mass) || mass < 0.0 || cog.size() != 3 || !allFinite(cog)) {
        return result::kInvalidArgument;
    }
    robot.model.payload.mass = mass;
    robot.model.payload.cog = cog;
    return result::kAccepted;
}

// Brakes within timings.stop whenever a motion runs or any joint still moves. The safety mode is
// entered only once, but the cause message is sent on every call.
void RobotController::protectiveStop(int cause_code)
{
    if (robot.motion || !isSteady()) {
        brake(robot.model.timings.stop, std::nullopt);
    }
    if (robot.model.safety_mode != SafetyModeType::ProtectiveStop) {
        enterSafetyMode(SafetyModeType::ProtectiveStop);
    }
    send(cause_code, kLevelError);
}

// The same as protectiveStop, with the collision message naming the joint.
void RobotController::collision(int joint)
{
    if (robot.motion || !isSteady()) {
        brake(robot.model.timings.stop, std::nullopt);
    }
    if (robot.model.safety_mode != SafetyModeType::ProtectiveStop) {
        enterSafetyMode(SafetyModeType::ProtectiveStop);
    }
    send(kMsgCollision, kLevelError, {std::to_string(joint)});
}

// The safety mode and its message are sent on every call, and RobotEmergencyStop adds its own
// error message. A powered arm then starts PowerOffing and reaches PowerOff after timings.stop.
void RobotController::emergencyStop(SafetyModeType which)
{
    if (robot.motion || !isSteady()) {
        brake(robot.model.timings.stop, std::nullopt);
    }
    enterSafetyMode(which);
    if (which == SafetyModeType::RobotEmergencyStop) {
        send(kMsgRobotEmergencyStop, kLevelError);
    }
    // The stop category removes power once the arm stands.
    if (powered(robot.model.robot_mode)) {
        enterMode(RobotModeType::PowerOffing);
        schedule(RobotModeType::PowerOff, robot.model.timings.stop);
    }
}

// Only an emergency stop returns to Normal; any other safety mode is left as it is.
void RobotController::releaseEmergencyStop()
{
    if (emergency(robot.model.safety_mode)) {
        enterSafetyMode(SafetyModeType::Normal);
    }
}

// The percent is clamped, so 150 becomes 100; the level is stored unchecked.
void RobotController::setSlowDown(int level, int percent)
{
    robot.model.slow_down_level = level;
    robot.model.slow_down_percent = std::clamp(percent, 0, 100);
    send(kMsgSlowDown, kLevelInfo, {std::to_string(level), std::to_string(robot.model.slow_down_percent)});
}

// Joints may be set only while unpowered or in freedrive; setting them while powered off sends a
// warning. Velocities are left unchanged.
bool RobotController::pushJoints(const std::vector<double> &q)
{
    if (!validJoints(q)) {
        return false;
    }
    const RobotModeType mode = robot.model.robot_mode;
    const bool off = !powered(mode);
    if (!off && !robot.model.freedrive_enabled) {
        return false;
    }
    robot.joints.q = q;
    if (off) {
        send(kMsgMovedWhilePoweredOff, kLevelWarning);
    }
    return true;
}

// Sends no message. It drops any transition, and any mode other than Running stops motion at once.
void RobotController::forceRobotMode(RobotModeType mode)
{
    robot.model.robot_mode = mode;
    robot.transition.reset();
    if (mode != RobotModeType::Running) {
        robot.motion.reset();
        robot.jog = nullptr;
        std::fill(robot.joints.qd.begin(), robot.joints.qd.end(), 0.0);
    }
}

// The transition is handled first, so a step that reaches a powered mode counts its whole length
// in powered_time. Motion time is scaled by motionScale except on stop ramps, and a finished
// motion zeroes the velocities so isSteady can hold.
void RobotController::advance(double seconds)
{
    if (robot.transition) {
        robot.transition->seconds_left -= seconds;
        if (robot.transition->seconds_left <= 0.0) {
            enterMode(robot.transition->to);
        }
    }
    if (powered(robot.model.robot_mode)) {
        robot.powered_time += seconds;
    }
    if (!robot.motion) {
        return;
    }
    if (robot.jog) {
        robot.jog->countDown(seconds);
    }
    const double scale = robot.motion_is_stop ? 1.0 : motionScale(robot.model);
    JointState &joints = robot.joints;
    const bool running = robot.motion->advance(seconds * scale, joints);
    if (!running) {
        robot.motion.reset();
        robot.jog = nullptr;
        std::fill(joints.qd.begin(), joints.qd.end(), 0.0);
    }
}

}  // namespace temla::korvu_sim
