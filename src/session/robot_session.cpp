/*
 * Implements the public RobotSession and its RobotCommand handles. The getters and setters read
 * and write SessionCore fields directly. Each simple command pairs a controller request with a
 * done predicate over the realtime snapshot and passes both to core->issue. Moves, jogs and
 * program commands are handed to the matching core methods. A RobotCommand finishes once: finish()
 * stores the result, schedules the handle's deletion and emits finished.
 */
#include "robot_proxy/robot_session.h"

#include <algorithm>
#include <cmath>

#include "korvu_sdk/api.h"
#include "session_core_p.h"

namespace temla::korvu_sdk
{

namespace
{

using common_interface::RobotModeType;
using common_interface::RuntimeState;
using common_interface::SafetyModeType;
using detail::CommandKind;

// The stream's speed fraction equals the one set within this.
constexpr double kFractionTolerance = 1e-9;

// Registers the value types that the session's signals carry under their qualified names, so that
// they can cross queued connections; it runs in every RobotSession constructor.
void registerMetaTypes()
{
    qRegisterMetaType<CommandResult>("temla::korvu_sdk::CommandResult");
    qRegisterMetaType<RobotSnapshot>("temla::korvu_sdk::RobotSnapshot");
    qRegisterMetaType<IoBank>("temla::korvu_sdk::IoBank");
    qRegisterMetaType<RobotSession::ConnectionState>("temla::korvu_sdk::RobotSession::ConnectionState");
    qRegisterMetaType<common_interface::RobotModeType>("temla::common_interface::RobotModeType");
    qRegisterMetaType<common_interface::SafetyModeType>("temla::common_interface::SafetyModeType");
    qRegisterMetaType<common_interface::OperationalModeType>("temla::common_interface::OperationalModeType");
    qRegisterMetaType<common_interface::RuntimeState>("temla::common_interface::RuntimeState");
}

// Maps an I/O index to its one-bit mask: index 3 gives 8. Indexes outside 0..63 give 0, and with
// that mask the predicate at 671 sees the bit as clear.
std::uint64_t bitOf(int index)
{
    return index >= 0 && index < 64 ? std::uint64_t{1} << index : 0;
}

}  // namespace

RobotCommand::RobotCommand(QString name, QObject *parent) : QObject(parent), command_name(std::move(name)) {}

RobotCommand::~RobotCommand() = default;

QString RobotCommand::name() const
{
    return command_name;
}

bool RobotCommand::isFinished() const
{
    return done;
}

CommandResult RobotCommand::result() const
{
    return command_result;
}

// Only the first call takes effect; later calls return false and keep the first result.
// deleteLater() only schedules the deletion, so the handle still exists while finished is emitted,
// but receivers must not keep the pointer beyond the event loop's next pass.
bool RobotCommand::finish(const CommandResult &result)
{
    if (done) {
        return false;
    }
    done = true;
    command_result = result;
    deleteLater();
    emit finished(result);
    return true;
}

RobotSession::RobotSession(QObject *parent) : QObject(parent)
{
    registerMetaTypes();
    // The meta types are registered before the core exists; the core gets a reference to this
    // session.
    core = std::make_unique<detail::SessionCore>(*this);
}

RobotSession::~RobotSession()
{
    // The core is shut down while the session is still whole, before its members are destroyed.
    core->shutdown();
}

void RobotSession::open(const QString &host, int port, const QString &user, const QString &password,
                        int robot)
{
    // The plan selects the robot by index and leaves the name empty.
    core->open({host, port, user, password, robot, {}});
}

void RobotSession::open(const QString &host, int port, const QString &user, const QString &password,
                        const QString &robot_name)
{
    // Index -1 with a name selects the robot by that name.
    core->open({host, port, user, password, -1, robot_name});
}

void RobotSession::close()
{
    // A session that is already Disconnected ignores close().
    if (core->state != ConnectionState::Disconnected) {
        core->close();
    }
}

RobotSession::ConnectionState RobotSession::state() const
{
    return core->state;
}

QString RobotSession::lastError() const
{
    return core->last_error;
}

QString RobotSession::host() const
{
    return core->plan.host;
}

int RobotSession::port() const
{
    return core->plan.port;
}

QString RobotSession::robotName() const
{
    return core->plan.robot_name;
}

// Example: a first delay of -5 ms becomes 0; a longest delay of 100 ms with a first delay of 500
// ms becomes 500 ms; -1 attempts become 0.
void RobotSession::setReconnectPolicy(const ReconnectPolicy &policy)
{
    // Negative delays and counts mean none; the longest delay is at least the first.
    ReconnectPolicy sane = policy;
    sane.first_delay = std::max(sane.first_delay, std::chrono::milliseconds::zero());
    sane.longest_delay = std::max(sane.longest_delay, sane.first_delay);
    sane.max_attempts = std::max(sane.max_attempts, 0);
    core->policy = sane;
}

ReconnectPolicy RobotSession::reconnectPolicy() const
{
    return core->policy;
}

void RobotSession::setDisplayRate(double hz)
{
    core->setDisplayRate(hz);
}

double RobotSession::displayRate() const
{
    return core->display_rate;
}

void RobotSession::setRequestTimeout(int timeout_ms)
{
    // The timeout lives on the proxy, so it bounds every request the proxy makes.
    core->proxy->setRequestTimeout(timeout_ms);
}

int RobotSession::requestTimeout() const
{
    return core->proxy->requestTimeout();
}

void RobotSession::setCommandTimeout(std::chrono::milliseconds timeout)
{
    core->command_timeout = timeout;
}

std::chrono::milliseconds RobotSession::commandTimeout() const
{
    return core->command_timeout;
}

RobotSnapshot RobotSession::snapshot() const
{
    // Reads only the feed's copy under the feed's mutex, so any thread may call it.
    return core->feed->snapshot();
}

RobotProxy *RobotSession::proxy() const
{
    return core->proxy.get();
}

// Each request lambda captures the raw proxy pointer and runs inside issue(). This command counts
// as done once a frame shows robot_mode Idle.
RobotCommand *RobotSession::powerOn()
{
    RobotProxy *p = core->proxy.get();
    return core->issue(
        "powerOn", CommandKind::Power, [p] { return p->getRobotManage()->poweron(); },
        [](const RobotSnapshot &frame) { return frame.robot_mode == RobotModeType::Idle; });
}

RobotCommand *RobotSession::powerOff()
{
    RobotProxy *p = core->proxy.get();
    // Unlike powerOn, this is filed under CommandKind::Other; it is done once a frame shows
    // PowerOff.
    return core->issue(
        "powerOff", CommandKind::Other, [p] { return p->getRobotManage()->poweroff(); },
        [](const RobotSnapshot &frame) { return frame.robot_mode == RobotModeType::PowerOff; });
}

RobotCommand *RobotSession::releaseBrakes()
{
    RobotProxy *p = core->proxy.get();
    // Releasing the brakes sends startup() and is done once robot_mode is Running.
    return core->issue(
        "releaseBrakes", CommandKind::Power, [p] { return p->getRobotManage()->startup(); },
        [](const RobotSnapshot &frame) { return frame.robot_mode == RobotModeType::Running; });
}

RobotCommand *RobotSession::unlockProtectiveStop()
{
    RobotProxy *p = core->proxy.get();
    return core->issue(
        "unlockProtectiveStop", CommandKind::Other,
        [p] { return p->getRobotManage()->unlockProtectiveStop(); },
        [](const RobotSnapshot &frame) { return frame.safety_mode == SafetyModeType::Normal; });
}

RobotCommand *RobotSession::setSpeedFraction(double fraction)
{
    RobotProxy *p = core->proxy.get();
    // Done when the streamed fraction matches the one set within kFractionTolerance; for 0.5, a
    // frame showing 0.5000000001 already counts.
    return core->issue(
        "setSpeedFraction", CommandKind::Other,
        [p, fraction] { return p->getRobotManage()->setSpeedFraction(fraction); },
        [fraction](const RobotSnapshot &frame) {
            return std::abs(frame.speed_fraction - fraction) <= kFractionTolerance;
        });
}

RobotCommand *RobotSession::moveJoint(const std::vector<double> &target, double speed, double acceleration)
{
    return core->move("moveJoint", false, target, speed, acceleration);
}

RobotCommand *RobotSession::moveLine(const std::vector<double> &target, double speed, double acceleration)
{
    return core->move("moveLine", true, target, speed, acceleration);
}

RobotCommand *RobotSession::stopMotion()
{
    return core->stopMotion();
}

RobotCommand *RobotSession::jogJoint(const std::vector<double> &speeds, double acceleration)
{
    return core->jog("jogJoint", false, speeds, acceleration);
}

RobotCommand *RobotSession::jogLine(const std::vector<double> &twist, double acceleration)
{
    return core->jog("jogLine", true, twist, acceleration);
}

void RobotSession::stopJog()
{
    core->stopJog();
}

RobotCommand *RobotSession::setDigitalOutput(IoBank bank, int index, bool value)
{
    RobotProxy *p = core->proxy.get();
    // IoBank::Standard, and any value not listed in the switch, reach the standard output request.
    const auto request = [p, bank, index, value] {
        auto io = p->getIoControl();
        switch (bank) {
            case IoBank::Tool:
                return io->setToolDigitalOutput(index, value);
            case IoBank::Configurable:
                return io->setConfigurableDigitalOutput(index, value);
            case IoBank::Standard:
                break;
        }
        return io->setStandardDigitalOutput(index, value);
    };
    const std::uint64_t bit = bitOf(index);
    const auto slot = static_cast<std::size_t>(bank);
    return core->issue("setDigitalOutput", CommandKind::Other, request,
                       [bit, slot, value](const RobotSnapshot &frame) {
                           // Done when the bank's bit in the latest frame equals value; a bank
                           // beyond kIoBanks never matches.
                           return slot < kIoBanks && ((frame.digital_outputs[slot] & bit) != 0) == value;
                       });
}

RobotCommand *RobotSession::runProgram(const QString &text)
{
    return core->runProgram(text);
}

RobotCommand *RobotSession::pauseProgram()
{
    // The pause, resume and stop requests are RuntimeMachine member pointers; each command is done
    // once runtime_state equals the state passed with it.
    return core->programCommand("pauseProgram", &common_interface::RuntimeMachine::pause,
                                RuntimeState::Paused);
}

RobotCommand *RobotSession::resumeProgram()
{
    return core->programCommand("resumeProgram", &common_interface::RuntimeMachine::resume,
                                RuntimeState::Running);
}

RobotCommand *RobotSession::stopProgram()
{
    return core->programCommand("stopProgram", &common_interface::RuntimeMachine::stop,
                                RuntimeState::Stopped);
}

}  // namespace temla::korvu_sdk
