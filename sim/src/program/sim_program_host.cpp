/*
 * Adapts the simulator's first robot to the ProgramHost interface, so a running program can move
 * the arm, use its I/O and report its runtime state. Each controller call goes through command(),
 * which advances the model, builds a RobotController over the first robot under the simulator
 * lock, and then flushes the raised messages and signals a change once the lock is released.
 * Motion bookkeeping lives in current, held, deferred and refused. startMotion, holdMotion and
 * stopMotion set these fields, and motionStatus polls them and clears them. Reads of joints, pose
 * and I/O take the lock directly and do not advance the model.
 */
#include "sim_program_host.h"

#include "kinematics.h"
#include "robot_controller.h"

namespace temla::korvu_sim::program
{
namespace
{

namespace result = common_interface::command_result;
using common_interface::RobotModeType;
using common_interface::SafetyModeType;

// Turns a command_result code into the reason text of an Aborted status; any code not listed,
// kAccepted included, gets the generic refusal text.
std::string reasonOf(int code)
{
    switch (code) {
        case result::kNotPowered:
            return "the arm is not powered";
        case result::kBrakesHeld:
            return "the brakes are held";
        case result::kSafetyStop:
            return "a safety stop is active";
        case result::kEmergencyStop:
            return "an emergency stop is active";
        case result::kOutsideJointLimits:
            return "outside the joint limits";
        case result::kUnreachable:
            return "the pose cannot be reached";
        case result::kInvalidArgument:
            return "invalid argument";
        case result::kFreedriveActive:
            return "freedrive is on";
        case result::kMoving:
            return "another move is running";
        default:
            return "refused by the controller";
    }
}

// Only Normal and ReducedMode let a polled move go on; every other safety mode makes motionStatus
// abort it.
bool isSafe(SafetyModeType mode)
{
    return mode == SafetyModeType::Normal || mode == SafetyModeType::ReducedMode;
}

// Lets motionStatus report the two emergency stops as kEmergencyStop and every other unsafe mode
// as kSafetyStop.
bool isEmergency(SafetyModeType mode)
{
    return mode == SafetyModeType::RobotEmergencyStop || mode == SafetyModeType::SystemEmergencyStop;
}

}  // namespace

// The lambda is invoked at once so the lock_guard covers only the controller call: advance_model
// runs before the lock is taken, and flush_outbox and notify_change run after it is released. The
// controller is built anew on every call, and front() requires at least one robot.
template <typename Command>
auto SimProgramHost::command(Command &&run)
{
    links.advance_model();
    auto outcome = [&] {
        std::lock_guard<std::mutex> lock(links.mutex);
        RobotController controller(links.state, links.state.robots.front());
        return run(controller, links.state.robots.front());
    }();
    links.flush_outbox();
    links.notify_change();
    return outcome;
}

// Passes the controller's code through unchanged; a kind outside the three cases yields
// kInvalidArgument without reaching the controller.
int SimProgramHost::issue(const MotionCommand &move)
{
    return command([&](RobotController &controller, RobotRuntime &) {
        switch (move.kind) {
            case MotionKind::Joint:
                return controller.moveJoint(move.target, move.speed, move.acceleration);
            case MotionKind::Linear:
                return controller.moveLine(move.target, move.speed, move.acceleration);
            case MotionKind::Circular:
                return controller.moveCircle(move.via, move.target, move.speed, move.acceleration);
        }
        return result::kInvalidArgument;
    });
}

// A new start drops any latched refusal and any pause. A kMoving refusal is deferred only while
// the running motion is a stop ramp, for example the one stopMotion just started. A kMoving
// refusal from an ordinary move aborts like any other refusal.
MotionStatus SimProgramHost::startMotion(const MotionCommand &move)
{
    refused.reset();
    held = false;
    const int code = issue(move);
    if (code == result::kMoving && braking()) {
        // The arm still brakes from a stopped program: the move starts once it stands.
        current = move;
        deferred = true;
        return {MotionProgress::Moving, 0, {}};
    }
    if (code != result::kAccepted) {
        return {MotionProgress::Aborted, code, reasonOf(code)};
    }
    current = move;
    return {MotionProgress::Moving, 0, {}};
}

// True only for a stop ramp made by brake(), not for an ordinary move. It takes the lock itself,
// so it must not be called from inside command().
bool SimProgramHost::braking()
{
    std::lock_guard<std::mutex> lock(links.mutex);
    const RobotRuntime &robot = links.state.robots.front();
    return robot.motion && robot.motion_is_stop;
}

// The deferred move is issued here once the ramp has ended. If the controller refuses it, the
// refusal is latched and returned on every poll until startMotion clears it.
MotionStatus SimProgramHost::motionStatus()
{
    if (deferred && current && !braking()) {
        deferred = false;
        const int code = issue(*current);
        if (code != result::kAccepted) {
            refused = MotionStatus{MotionProgress::Aborted, code, reasonOf(code)};
        }
    }
    if (refused) {
        return *refused;
    }
    // Safety is checked before robot mode, so an emergency that also powers the arm down reports
    // the safety mode first.
    return command([&](RobotController &, RobotRuntime &robot) -> MotionStatus {
        const SafetyModeType safety = robot.model.safety_mode;
        if (!isSafe(safety)) {
            const int code = isEmergency(safety) ? result::kEmergencyStop : result::kSafetyStop;
            return {MotionProgress::Aborted, code, "safety mode " + common_interface::toString(safety)};
        }
        if (robot.model.robot_mode != RobotModeType::Running) {
            return {MotionProgress::Aborted, result::kNotPowered,
                    "robot mode " + common_interface::toString(robot.model.robot_mode)};
        }
        // A deferred move still waits for the arm to stand: the model advanced just now may have
        // ended the braking, and the move goes out at the next poll, not never.
        if (robot.motion || held || deferred) {
            // A paused move counts as Moving although the arm stands, so holding never reports the
            // move as Done.
            return {MotionProgress::Moving, 0, {}};
        }
        // Done forgets the move, so a later holdMotion does nothing.
        current.reset();
        return {MotionProgress::Done, 0, {}};
    });
}

// Ignored when the hold state is unchanged or no move is current. Pausing brakes with the move's
// own acceleration. Resuming issues the whole command again from where the arm stands, and a
// refusal of that command is latched in refused.
void SimProgramHost::holdMotion(bool hold)
{
    if (hold == held || !current) {
        return;
    }
    held = hold;
    if (hold) {
        const double deceleration = current->acceleration;
        command(
            [&](RobotController &controller, RobotRuntime &) { return controller.stopMove(deceleration); });
        return;
    }
    const int code = issue(*current);
    if (code != result::kAccepted) {
        refused = MotionStatus{MotionProgress::Aborted, code, reasonOf(code)};
    }
}

// Goes through command() so the model is advanced before steadiness is judged.
bool SimProgramHost::steady()
{
    return command([&](RobotController &controller, RobotRuntime &) { return controller.isSteady(); });
}

// The deceleration is read before current is reset. With no current move it is 0 and no stop is
// sent. Clearing deferred keeps motionStatus from issuing a cancelled move after the ramp ends.
void SimProgramHost::stopMotion()
{
    const double deceleration = current ? current->acceleration : 0.0;
    current.reset();
    held = false;
    deferred = false;
    if (deceleration > 0.0) {
        command(
            [&](RobotController &controller, RobotRuntime &) { return controller.stopMove(deceleration); });
    }
}

std::string SimProgramHost::robotName() const
{
    std::lock_guard<std::mutex> lock(links.mutex);
    return links.state.robots.front().model.name;
}

int SimProgramHost::dof() const
{
    std::lock_guard<std::mutex> lock(links.mutex);
    // The degrees of freedom are the length of the joint position vector.
    return static_cast<int>(links.state.robots.front().joints.q.size());
}

std::vector<double> SimProgramHost::jointPositions()
{
    std::lock_guard<std::mutex> lock(links.mutex);
    return links.state.robots.front().joints.q;
}

std::vector<double> SimProgramHost::tcpPose()
{
    std::lock_guard<std::mutex> lock(links.mutex);
    const RobotRuntime &robot = links.state.robots.front();
    // Computed from the joints as they stand, without advancing the model first.
    return korvu_sim::tcpPose(robot.model, robot.joints.q);
}

// Writes the standard bank only; true only when the controller accepts the write.
bool SimProgramHost::setDigitalOutput(int index, bool value)
{
    return command([&](RobotController &controller, RobotRuntime &) {
               return controller.setDigitalOutput(DigitalBank::Standard, index, value);
           }) == result::kAccepted;
}

namespace
{

// The index must be below both the configured count and 64, so the shift stays in range. For
// example, with a count of 8, index 8 gives nullopt; with a word of 0b100, index 2 gives true.
std::optional<bool> bitOf(std::uint64_t word, int index, int count)
{
    if (index < 0 || index >= std::min(count, 64)) {
        return std::nullopt;
    }
    return ((word >> index) & 1u) != 0;
}

// An index outside the vector gives nullopt instead of a value.
std::optional<double> entryOf(const std::vector<double> &values, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= values.size()) {
        return std::nullopt;
    }
    return values[static_cast<size_t>(index)];
}

}  // namespace

std::optional<bool> SimProgramHost::digitalOutput(int index)
{
    std::lock_guard<std::mutex> lock(links.mutex);
    const RobotModel &m = links.state.robots.front().model;
    return bitOf(m.io_values.standard_digital_output, index, m.io.standard_digital_output);
}

std::optional<bool> SimProgramHost::digitalInput(int index)
{
    std::lock_guard<std::mutex> lock(links.mutex);
    const RobotModel &m = links.state.robots.front().model;
    return bitOf(m.io_values.standard_digital_input, index, m.io.standard_digital_input);
}

bool SimProgramHost::setAnalogOutput(int index, double value)
{
    return command([&](RobotController &controller, RobotRuntime &) {
               return controller.setAnalogOutput(index, value);
           }) == result::kAccepted;
}

std::optional<double> SimProgramHost::analogOutput(int index)
{
    std::lock_guard<std::mutex> lock(links.mutex);
    return entryOf(links.state.robots.front().model.io_values.standard_analog_output, index);
}

std::optional<double> SimProgramHost::analogInput(int index)
{
    std::lock_guard<std::mutex> lock(links.mutex);
    return entryOf(links.state.robots.front().model.io_values.standard_analog_input, index);
}

// The controller's code is dropped, so a refusal such as kMoving during a move goes unreported.
void SimProgramHost::setTcp(const std::vector<double> &offset)
{
    command([&](RobotController &controller, RobotRuntime &) { return controller.setTcpOffset(offset); });
}

void SimProgramHost::setPayload(double mass, const std::vector<double> &cog)
{
    command([&](RobotController &controller, RobotRuntime &) { return controller.setPayload(mass, cog); });
}

// Sent directly through the link, not through the model outbox, so the model is not advanced.
void SimProgramHost::sendMessage(const common_interface::RobotMsg &message)
{
    links.send_message(message);
    links.notify_change();
}

void SimProgramHost::notifyScript(const std::string &method, const std::vector<std::string> &params)
{
    links.notify_script(method, params);
}

// The lock is released before notify_change is called.
void SimProgramHost::setRuntimeState(common_interface::RuntimeState state)
{
    {
        std::lock_guard<std::mutex> lock(links.mutex);
        links.state.runtime_state = state;
    }
    links.notify_change();
}

void SimProgramHost::setRuntimeContext(int task, int line)
{
    {
        std::lock_guard<std::mutex> lock(links.mutex);
        links.state.runtime_context = {task, line};
    }
    links.notify_change();
}

}  // namespace temla::korvu_sim::program
