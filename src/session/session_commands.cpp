// The session's commands: each is one request on the session thread, then judged by the realtime
// frames until it shows its effect, something ends it, or its deadline passes.
#include <QCoreApplication>

#include <Eigen/Geometry>

#include <cmath>
#include <memory>

#include "korvu_sdk/api.h"
#include "korvu_sdk/korvu_exception.h"
#include "session_core_p.h"
#include "session_log_p.h"

namespace temla::korvu_sdk::detail
{

namespace
{

namespace command_result = common_interface::command_result;
namespace error_code = common_interface::error_code;
using common_interface::RuntimeState;
using common_interface::SafetyModeType;

// The arm stands still when no joint turns faster than this (rad/s).
constexpr double kSteadySpeed = 1e-4;
// A joint is at its target within this (rad); the TCP within these (m, rad).
constexpr double kJointTolerance = 1e-4;
constexpr double kPositionTolerance = 1e-4;
// Compared with the angle between the two orientations as quaternions, not with the differences of
// the pose components.
constexpr double kOrientationTolerance = 1e-3;
// stopMotion's deceleration: the controller lowers it to the robot's limit, so the arm stops as fast
// as it may.
constexpr double kStopDeceleration = 1000.0;

// Translates in the RobotSession context, so every message here shares that class's catalogue.
QString text(const char *source)
{
    return QCoreApplication::translate("temla::korvu_sdk::RobotSession", source);
}

// Maps a controller answer to a message; an unlisted code is shown with its number.
QString commandRefusal(int code)
{
    switch (code) {
        case command_result::kNotPowered:
            return text("The arm is not powered");
        case command_result::kBrakesHeld:
            return text("The brakes are held");
        case command_result::kSafetyStop:
            return text("A stop of the safety system is active");
        case command_result::kEmergencyStop:
            return text("An emergency stop is active");
        case command_result::kOutsideJointLimits:
            return text("The target is outside the joint limits");
        case command_result::kUnreachable:
            return text("The target cannot be reached");
        case command_result::kAutomaticMode:
            return text("Jogging needs the Manual operational mode");
        case command_result::kInvalidArgument:
            return text("Invalid argument");
        case command_result::kFreedriveActive:
            return text("Freedrive is on");
        case command_result::kMoving:
            return text("A move is running");
        case command_result::kNothingToUnlock:
            return text("There is no protective stop to unlock");
        default:
            return text("The controller refused the command (%1)").arg(code);
    }
}

QString programRefusal(int code)
{
    switch (code) {
        case common_interface::RuntimeMachine::kNotAllowed:
            return text("The program's state does not allow it now");
        case common_interface::RuntimeMachine::kNoProgram:
            return text("No program is loaded");
        default:
            return text("The controller refused the command (%1)").arg(code);
    }
}

QString scriptRefusal(int code)
{
    return text("The controller did not take the program (%1)").arg(code);
}

// True when every joint speed is within kSteadySpeed; a frame with no joint speeds counts as
// steady.
bool steady(const RobotSnapshot &frame)
{
    for (double speed : frame.joint_speeds) {
        if (std::abs(speed) > kSteadySpeed) {
            return false;
        }
    }
    return true;
}

// A size mismatch never matches: a six-joint target against a frame with no positions is false, so
// such a frame never finishes a joint move.
bool jointsAt(const RobotSnapshot &frame, const std::vector<double> &target)
{
    if (frame.joint_positions.size() != target.size()) {
        return false;
    }
    for (std::size_t j = 0; j < target.size(); ++j) {
        if (std::abs(frame.joint_positions[j] - target[j]) > kJointTolerance) {
            return false;
        }
    }
    return true;
}

// Reads pose[3..5] as a rotation vector whose length is the angle. Below 1e-12 rad the identity is
// returned, since dividing by a zero norm would yield no axis. The caller ensures the pose has six
// entries.
Eigen::Quaterniond orientationOf(const std::vector<double> &pose)
{
    const Eigen::Vector3d rotation(pose[3], pose[4], pose[5]);
    const double angle = rotation.norm();
    if (angle < 1e-12) {
        return Eigen::Quaterniond::Identity();
    }
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, rotation / angle));
}

// Comparing quaternions makes different rotation vectors with the same orientation agree, for
// example (π, 0, 0) and (-π, 0, 0).
bool tcpAt(const RobotSnapshot &frame, const std::vector<double> &target)
{
    if (frame.tcp_pose.size() != 6 || target.size() != 6) {
        return false;
    }
    const Eigen::Vector3d position(frame.tcp_pose[0], frame.tcp_pose[1], frame.tcp_pose[2]);
    const Eigen::Vector3d wanted(target[0], target[1], target[2]);
    return (position - wanted).norm() <= kPositionTolerance &&
           orientationOf(frame.tcp_pose).angularDistance(orientationOf(target)) <= kOrientationTolerance;
}

DonePredicate runtimeIs(RuntimeState state)
{
    return [state](const RobotSnapshot &frame) { return frame.runtime_state == state; };
}

bool isMotion(CommandKind kind)
{
    return kind == CommandKind::Motion || kind == CommandKind::Jog;
}

}  // namespace

// Returns false only when the request answers 0. Otherwise it hands a result to finishLater and
// returns true: a nonzero answer gives Refused with the describe text; KorvuException's timeout
// gives TimedOut, connection lost gives Aborted, and any other code Refused; any other
// std::exception gives Refused with code 0.
bool SessionCore::requestFailed(RobotCommand *command, const std::function<int()> &request,
                                QString (*describe)(int code))
{
    try {
        const int code = request();
        if (code == 0) {
            return false;
        }
        CommandBook::finishLater(command, {CommandOutcome::Refused, code, describe(code)});
    } catch (const common_interface::KorvuException &e) {
        const int code = e.code();
        const CommandOutcome outcome = code == error_code::kTimeout          ? CommandOutcome::TimedOut
                                       : code == error_code::kConnectionLost ? CommandOutcome::Aborted
                                                                             : CommandOutcome::Refused;
        CommandBook::finishLater(command, {outcome, code, QString::fromUtf8(e.what())});
    } catch (const std::exception &e) {
        CommandBook::finishLater(command, {CommandOutcome::Refused, 0, QString::fromUtf8(e.what())});
    }
    return true;
}

// Creates the handle, refuses when the session is not Ready, runs the request at once on the
// calling thread, and only then files the command with its deadline, now plus command_timeout. A
// refused command never enters the book and is never judged.
RobotCommand *SessionCore::issue(const char *name, CommandKind kind, const std::function<int()> &request,
                                 DonePredicate done, QString (*describe)(int code))
{
    RobotCommand *command = book.create(QString::fromLatin1(name));
    if (state != State::Ready) {
        CommandBook::finishLater(command, {CommandOutcome::Refused, error_code::kNotConnected,
                                           text("The session is not connected to the robot")});
        return command;
    }
    if (requestFailed(command, request, describe != nullptr ? describe : &commandRefusal)) {
        return command;
    }
    book.add(command, kind, std::move(done), Clock::now() + command_timeout);
    armDeadlineTimer();
    return command;
}

RobotCommand *SessionCore::move(const char *name, bool line, const std::vector<double> &target, double speed,
                                double acceleration)
{
    RobotProxy *p = proxy.get();
    // The request may capture target by reference because issue() runs it before move() returns;
    // the predicate copies target because it is judged against later frames.
    const auto request = [p, line, &target, speed, acceleration] {
        auto motion = p->getMotionControl();
        return line ? motion->moveLine(target, speed, acceleration)
                    : motion->moveJoint(target, speed, acceleration);
    };
    const auto done = [line, target](const RobotSnapshot &frame) {
        return steady(frame) && (line ? tcpAt(frame, target) : jointsAt(frame, target));
    };
    RobotCommand *command = issue(name, CommandKind::Motion, request, done);
    // Only a joint move that the book accepted sets the target that snapshots report; joint_move
    // remembers it so emitFinished can clear the target.
    if (!line && book.isPending(command)) {
        joint_move = command;
        feed->setJointTarget(target);
    }
    return command;
}

RobotCommand *SessionCore::stopMotion()
{
    // The moves and jogs end after the stop was sent, so that a receiver of their finished finds the
    // arm stopping.
    std::vector<Finished> stopped = state == State::Ready
                                        ? book.take(isMotion, {CommandOutcome::Aborted, 0, text("Stopped")})
                                        : std::vector<Finished>{};
    jog_timer.stop();
    held_jog = {};
    RobotProxy *p = proxy.get();
    // When the session is not Ready, issue() refuses this command, while the jog state above is
    // still cleared.
    RobotCommand *command = issue(
        "stopMotion", CommandKind::Other, [p] { return p->getMotionControl()->stopMove(kStopDeceleration); },
        [](const RobotSnapshot &frame) { return steady(frame); });
    emitFinished(stopped);
    return command;
}

// A held jog is taken out of the book with a default result and emitted only after the new jog was
// sent. The new jog's predicate never holds, so frames alone never finish it.
RobotCommand *SessionCore::jog(const char *name, bool line, const std::vector<double> &speeds,
                               double acceleration)
{
    std::vector<Finished> replaced;
    if (!held_jog.command.isNull()) {
        replaced = book.takeOne(held_jog.command, {});
    }
    jog_timer.stop();
    held_jog = {};
    RobotProxy *p = proxy.get();
    const auto request = [p, line, &speeds, acceleration] {
        auto motion = p->getMotionControl();
        return line ? motion->speedLine(speeds, acceleration, kJogWatchdogSeconds)
                    : motion->speedJoint(speeds, acceleration, kJogWatchdogSeconds);
    };
    RobotCommand *command =
        issue(name, CommandKind::Jog, request, [](const RobotSnapshot &) { return false; });
    // Only a jog the book accepted is held and starts jog_timer.
    if (book.isPending(command)) {
        held_jog = {command, speeds, acceleration, line};
        jog_timer.start();
    }
    emitFinished(replaced);
    return command;
}

// Resends the held jog's speeds and acceleration. When the handle is gone, no longer pending, or
// the session is not Ready, the jog is ended instead.
void SessionCore::renewJog()
{
    if (held_jog.command.isNull() || !book.isPending(held_jog.command) || state != State::Ready) {
        endJog();
        return;
    }
    // A copy is needed because endJog() resets held_jog while the request lambda still reads the
    // jog by reference.
    const HeldJog jog = held_jog;
    RobotProxy *p = proxy.get();
    RobotCommand *command = jog.command;
    // A renewal the controller refuses ends the jog with its answer.
    const auto request = [p, &jog] {
        auto motion = p->getMotionControl();
        return jog.line ? motion->speedLine(jog.speeds, jog.acceleration, kJogWatchdogSeconds)
                        : motion->speedJoint(jog.speeds, jog.acceleration, kJogWatchdogSeconds);
    };
    try {
        const int code = request();
        if (code != 0) {
            endJog();
            emitFinished(book.takeOne(command, {CommandOutcome::Refused, code, commandRefusal(code)}));
        }
    } catch (const common_interface::KorvuException &e) {
        // A late answer is not fatal: the watchdog still holds, and the next renewal may get through.
        qCWarning(lcSession) << "Jog renewal failed:" << e.what();
    }
}

// After the renewals end, the jog handle is redefined to finish once the arm is steady, and
// stopMove uses the jog's acceleration.
void SessionCore::stopJog()
{
    if (held_jog.command.isNull()) {
        return;
    }
    const HeldJog jog = held_jog;
    endJog();
    if (!book.isPending(jog.command)) {
        return;
    }
    book.redefine(jog.command, [](const RobotSnapshot &frame) { return steady(frame); });
    try {
        proxy->getMotionControl()->stopMove(jog.acceleration);
    } catch (const common_interface::KorvuException &e) {
        // Without the renewals the watchdog stops the arm all the same.
        qCWarning(lcSession) << "Stopping the jog failed:" << e.what();
    }
}

void SessionCore::endJog()
{
    jog_timer.stop();
    held_jog = {};
}

// progress is shared by the predicate and running_programs, so programEnded() can mark it. Trace:
// frames Stopped, Running, Stopped give false, false (ran is now true), true.
RobotCommand *SessionCore::runProgram(const QString &program)
{
    RobotProxy *p = proxy.get();
    const std::string script = program.toStdString();
    auto progress = std::make_shared<ProgramProgress>();
    // The task ended when the runtime is Stopped after the program ran: seen Running in a frame, or
    // a task deleted (a program shorter than a frame). A task of a thread the program started ends
    // while the runtime still runs, so it alone ends nothing.
    const auto done = [progress](const RobotSnapshot &frame) {
        if (frame.runtime_state != RuntimeState::Stopped) {
            progress->ran = true;
            return false;
        }
        return progress->ran;
    };
    RobotCommand *command = issue(
        "runProgram", CommandKind::Program, [p, &script] { return p->sendScript(script); }, done,
        &scriptRefusal);
    // Only a program the book accepted is tracked.
    if (book.isPending(command)) {
        running_programs.push_back(progress);
    }
    return command;
}

// Marks every tracked program as having run, then judges right away, so a command whose frame
// already shows Stopped finishes without waiting for another frame.
void SessionCore::programEnded()
{
    for (const std::shared_ptr<ProgramProgress> &progress : running_programs) {
        progress->ran = true;
    }
    running_programs.clear();
    judgeCommands();
}

RobotCommand *SessionCore::programCommand(const char *name, int (common_interface::RuntimeMachine::*send)(),
                                          RuntimeState wanted)
{
    std::vector<Finished> stopped;
    // stopProgram first takes the pending runProgram commands out of the book, only when Ready,
    // and forgets their progress; they are emitted after the stop request was sent.
    if (wanted == RuntimeState::Stopped && state == State::Ready) {
        stopped = book.take([](CommandKind kind) { return kind == CommandKind::Program; },
                            {CommandOutcome::Aborted, 0, text("Stopped")});
        running_programs.clear();
    }
    RobotProxy *p = proxy.get();
    RobotCommand *command = issue(
        name, CommandKind::Other, [p, send] { return ((*p->getRuntimeMachine()).*send)(); },
        runtimeIs(wanted), &programRefusal);
    emitFinished(stopped);
    return command;
}

// With an empty book the deadline timer is stopped; otherwise every pending command is judged
// against the current snapshot and time.
void SessionCore::judgeCommands()
{
    if (book.empty()) {
        deadline_timer.stop();
        return;
    }
    emitFinished(book.judge(feed->snapshot(), Clock::now()));
}

void SessionCore::endCommands(const std::function<bool(CommandKind)> &which, const CommandResult &result)
{
    emitFinished(book.take(which, result));
}

// Once the joint move is no longer pending, its target is cleared so snapshots fall back to the
// positions; an empty book stops the deadline timer. The session goes to CommandBook::emitFinished
// as a QPointer.
void SessionCore::emitFinished(const std::vector<Finished> &finished)
{
    if (finished.empty()) {
        return;
    }
    if (!joint_move.isNull() && !book.isPending(joint_move)) {
        joint_move.clear();
        feed->setJointTarget({});
    }
    if (book.empty()) {
        deadline_timer.stop();
    }
    CommandBook::emitFinished(finished, QPointer<QObject>(&q));
}

void SessionCore::armDeadlineTimer()
{
    // An active timer is left running, so a new command does not restart its period.
    if (!deadline_timer.isActive()) {
        deadline_timer.start();
    }
}

}  // namespace temla::korvu_sdk::detail
