/*
 * Exposes a RobotSession to QML. The constructor creates the session, copies its first snapshot
 * and connects to its signals. After that, state and snapshot changes flow through
 * updateConnection and updateValues, which copy values into fields and emit each NOTIFY signal
 * only for a value that differs. Most command methods wrap the session's RobotCommand in a
 * QuickCommand child of this object. setOperationalMode and a bad I/O bank instead build their own
 * QuickCommand and end it with finishLater. The stored Login lets selectRobot reopen the
 * connection with another robot index.
 */
#include "quick_session.h"

#include <exception>
#include <utility>

#include "korvu_sdk/api.h"
#include "korvu_sdk/korvu_exception.h"
#include "robot_proxy/robot_proxy.h"

// QtInfoMsg makes info and higher enabled by default, so the opening line in open() shows without
// configuration while debug output of this category stays off.
Q_LOGGING_CATEGORY(lcQuick, "robot_proxy.qml", QtInfoMsg)

namespace temla::korvu_sdk::quick
{
namespace
{

QList<double> toList(const std::vector<double> &values)
{
    return QList<double>(values.begin(), values.end());
}

std::vector<double> toVector(const QList<double> &values)
{
    return std::vector<double>(values.begin(), values.end());
}

// Flattens the words into kIoPerBank booleans per word, least significant bit first, so bit b of
// word w becomes entry w * kIoPerBank + b; with kIoPerBank 64, bit 3 of the second word is entry
// 67.
QList<bool> toBits(const IoWords &words)
{
    QList<bool> bits;
    bits.reserve(static_cast<qsizetype>(kIoBanks) * QuickSession::kIoPerBank);
    for (const auto word : words) {
        for (int bit = 0; bit < QuickSession::kIoPerBank; ++bit) {
            bits.append(((word >> bit) & 1U) != 0);
        }
    }
    return bits;
}

// Stores value in field and emits signal when it differs.
template <typename T, typename Signal>
void assign(QuickSession *object, T &field, T value, Signal signal)
{
    // Comparing first keeps unchanged values from emitting, so QML bindings re-evaluate only on
    // real changes.
    if (field != value) {
        field = std::move(value);
        // signal is a pointer to a QuickSession signal, invoked on object.
        Q_EMIT(object->*signal)();
    }
}

}  // namespace

QuickSession::QuickSession(QObject *parent)
    : QObject(parent),
      robot_session(std::make_unique<RobotSession>()),
      digital_inputs(toBits({})),
      digital_outputs(toBits({}))
{
    // shown is seeded before connecting, so the first updateValues compares against the session's
    // real starting values rather than a default snapshot.
    shown = robot_session->snapshot();
    connectSession();
}

QuickSession::~QuickSession()
{
    // Closing, the session ends its commands and reports its state: nothing of that may reach this
    // object, whose members are going, nor QML handlers of commands that end with it.
    robot_session->disconnect(this);
    robot_session->proxy()->disconnect(this);
    // The wrappers are deleted before the session is, so none of them is left following a command
    // of a session that no longer exists.
    qDeleteAll(findChildren<QuickCommand *>(Qt::FindDirectChildrenOnly));
    // Members are destroyed in reverse declaration order, so robot_session, declared first, would
    // otherwise be destroyed after every other member; resetting here ends the session while they
    // still exist.
    robot_session.reset();
}

void QuickSession::connectSession()
{
    RobotSession *s = robot_session.get();
    // A state change refreshes the values as well, so the properties follow the snapshot at each
    // state change even when no snapshotChanged comes with it.
    connect(s, &RobotSession::stateChanged, this, [this] {
        updateConnection();
        updateValues();
    });
    connect(s, &RobotSession::snapshotChanged, this, &QuickSession::updateValues);
    connect(s, &RobotSession::messageReceived, this, &QuickSession::messageReceived);
    // The proxy outlives every connection of the session, so its script errors come from one object.
    RobotProxy *proxy = s->proxy();
    connect(proxy, QOverload<int, QString>::of(&RobotProxy::scriptError), this,
            [this](int line, const QString &text) { Q_EMIT scriptError(line, text); });
    connect(proxy, QOverload<QString>::of(&RobotProxy::scriptError), this,
            [this](const QString &text) { Q_EMIT scriptError(0, text); });
}

void QuickSession::open(const QString &host, int port, const QString &user, const QString &password,
                        const QVariant &robot)
{
    // Stored before the session opens, whatever the outcome, so selectRobot can later reopen with
    // another index.
    login = Login{host, port, user, password};
    qCInfo(lcQuick) << "opening" << host << port << "robot" << robot;
    // A string selects by name; anything else goes through toInt, so a QML number or the default 0
    // selects by index, and a value toInt cannot convert yields 0.
    if (robot.typeId() == QMetaType::QString) {
        robot_session->open(host, port, user, password, robot.toString());
    } else {
        robot_session->open(host, port, user, password, robot.toInt());
    }
    // assign emits only on differences, so if the session already reported its state during open,
    // this call changes nothing.
    updateConnection();
}

void QuickSession::close()
{
    robot_session->close();
    // Both parts are refreshed at once so the properties settle before close returns; unchanged
    // values are not re-emitted, since both updates compare first.
    updateConnection();
    updateValues();
}

void QuickSession::selectRobot(int index)
{
    // An empty host means open() was never called, so there is nothing to reopen; choosing the
    // shown index does nothing. Example: robot_index 0 and selectRobot(1) calls open(host, port,
    // user, password, 1).
    if (login.host.isEmpty() || index == robot_index) {
        return;
    }
    open(login.host, login.port, login.user, login.password, index);
}

void QuickSession::updateConnection()
{
    const RobotSession *s = robot_session.get();
    assign(this, current_state, static_cast<State>(s->state()), &QuickSession::stateChanged);
    assign(this, current_host, s->host(), &QuickSession::hostChanged);
    assign(this, last_error, s->lastError(), &QuickSession::lastErrorChanged);
    // Names and index are read only when Ready; in every other state the last known names and
    // index stay shown.
    if (current_state != Ready) {
        return;
    }
    // The names and the index are the proxy's, known once the robot is selected.
    QStringList names;
    for (const auto &name : s->proxy()->getRobotNames()) {
        names.append(QString::fromStdString(name));
    }
    assign(this, robot_names, names, &QuickSession::robotNamesChanged);
    assign(this, robot_index, s->proxy()->getRobotIndex(), &QuickSession::robotIndexChanged);
}

void QuickSession::updateValues()
{
    RobotSnapshot next = robot_session->snapshot();
    // std::exchange puts the new snapshot in shown before any signal fires, so a handler calling a
    // getter already sees the new value, while before keeps the old one for the comparisons.
    const RobotSnapshot before = std::exchange(shown, next);
    if (before.robot_mode != next.robot_mode) {
        Q_EMIT robotModeChanged();
    }
    if (before.safety_mode != next.safety_mode) {
        Q_EMIT safetyModeChanged();
    }
    if (before.operational_mode != next.operational_mode) {
        Q_EMIT operationalModeChanged();
    }
    if (before.runtime_state != next.runtime_state) {
        Q_EMIT runtimeStateChanged();
    }
    if (before.program_line != next.program_line) {
        Q_EMIT programLineChanged();
    }
    if (before.speed_fraction != next.speed_fraction) {
        Q_EMIT speedFractionChanged();
    }
    if (before.stale != next.stale) {
        Q_EMIT staleChanged();
    }
    // These lists have their own fields rather than being read from shown, so they are converted
    // on each update and compared by assign.
    assign(this, joint_positions, toList(next.joint_positions), &QuickSession::jointPositionsChanged);
    assign(this, tcp_pose, toList(next.tcp_pose), &QuickSession::tcpPoseChanged);
    // The raw words are compared before converting, so the bit lists are rebuilt only when a word
    // changed.
    if (before.digital_inputs != next.digital_inputs) {
        assign(this, digital_inputs, toBits(next.digital_inputs), &QuickSession::digitalInputsChanged);
    }
    if (before.digital_outputs != next.digital_outputs) {
        assign(this, digital_outputs, toBits(next.digital_outputs), &QuickSession::digitalOutputsChanged);
    }
}

double QuickSession::displayRate() const
{
    return robot_session->displayRate();
}

void QuickSession::setDisplayRate(double hz)
{
    const double before = robot_session->displayRate();
    robot_session->setDisplayRate(hz);
    // Compares the session's value before and after the call, not hz, so the signal fires only
    // when the stored rate actually changed, whatever the session did with hz.
    if (robot_session->displayRate() != before) {
        Q_EMIT displayRateChanged();
    }
}

int QuickSession::requestTimeout() const
{
    return robot_session->requestTimeout();
}

void QuickSession::setRequestTimeout(int timeout_ms)
{
    const int before = robot_session->requestTimeout();
    robot_session->setRequestTimeout(timeout_ms);
    // Same before-and-after comparison as setDisplayRate.
    if (robot_session->requestTimeout() != before) {
        Q_EMIT requestTimeoutChanged();
    }
}

QuickCommand *QuickSession::follow(RobotCommand *command)
{
    // Each wrapper is a direct child of this object, which is how the destructor finds and deletes
    // the unfinished ones.
    return new QuickCommand(command, this);
}

QuickCommand *QuickSession::powerOn()
{
    return follow(robot_session->powerOn());
}

QuickCommand *QuickSession::powerOff()
{
    return follow(robot_session->powerOff());
}

QuickCommand *QuickSession::releaseBrakes()
{
    return follow(robot_session->releaseBrakes());
}

QuickCommand *QuickSession::unlockProtectiveStop()
{
    return follow(robot_session->unlockProtectiveStop());
}

QuickCommand *QuickSession::setSpeedFraction(double fraction)
{
    return follow(robot_session->setSpeedFraction(fraction));
}

QuickCommand *QuickSession::setOperationalMode(int mode)
{
    using common_interface::OperationalModeType;
    // Built here rather than through follow, because this request is sent synchronously from this
    // method and not through a session command.
    auto *command = new QuickCommand(QStringLiteral("setOperationalMode"), this);
    CommandResult result;
    // A default CommandResult stands for Done; each failure branch below replaces it. The range is
    // the QML enum's, 0 to 2, so mode 3 is refused with kProtocol before the state is checked.
    if (mode < static_cast<int>(OperationalMode::Disabled) ||
        mode > static_cast<int>(OperationalMode::Manual)) {
        result = {CommandOutcome::Refused, common_interface::error_code::kProtocol,
                  tr("no such operational mode: %1").arg(mode)};
    } else if (current_state != Ready) {
        // Checked against the state last shown by updateConnection, not queried from the session.
        result = {CommandOutcome::Refused, common_interface::error_code::kNotConnected, tr("not connected")};
    } else {
        // One request, bounded by the request timeout, as the session's own commands send theirs.
        try {
            auto manage = robot_session->proxy()->getRobotManage();
            // A missing manage object counts as not connected; a nonzero code from the controller
            // becomes the result's code.
            const int code = manage ? manage->setOperationalMode(static_cast<OperationalModeType>(mode))
                                    : common_interface::error_code::kNotConnected;
            if (code != 0) {
                result = {CommandOutcome::Refused, code, tr("operational mode refused")};
            }
        } catch (const common_interface::KorvuException &e) {
            // A KorvuException with kTimeout maps to TimedOut and any other code to Refused,
            // keeping the exception's code and message.
            const bool timed_out = e.code() == common_interface::error_code::kTimeout;
            result = {timed_out ? CommandOutcome::TimedOut : CommandOutcome::Refused, e.code(),
                      QString::fromUtf8(e.what())};
        }
    }
    // Every path ends through finishLater, so QML receives the object and can connect to finished
    // before it fires.
    command->finishLater(result);
    return command;
}

QuickCommand *QuickSession::moveJoint(const QList<double> &target, double speed, double acceleration)
{
    return follow(robot_session->moveJoint(toVector(target), speed, acceleration));
}

QuickCommand *QuickSession::moveLine(const QList<double> &target, double speed, double acceleration)
{
    return follow(robot_session->moveLine(toVector(target), speed, acceleration));
}

QuickCommand *QuickSession::stopMotion()
{
    return follow(robot_session->stopMotion());
}

QuickCommand *QuickSession::jogJoint(const QList<double> &speeds, double acceleration)
{
    return follow(robot_session->jogJoint(toVector(speeds), acceleration));
}

QuickCommand *QuickSession::jogLine(const QList<double> &twist, double acceleration)
{
    return follow(robot_session->jogLine(toVector(twist), acceleration));
}

void QuickSession::stopJog()
{
    robot_session->stopJog();
}

QuickCommand *QuickSession::setDigitalOutput(int bank, int index, bool value)
{
    // The bank must lie in the QML enum's range, 0 to 2; index is passed on to the session as
    // given.
    if (bank < Standard || bank > Configurable) {
        auto *command = new QuickCommand(QStringLiteral("setDigitalOutput"), this);
        command->finishLater({CommandOutcome::Refused, common_interface::error_code::kProtocol,
                              tr("no such I/O bank: %1").arg(bank)});
        return command;
    }
    return follow(robot_session->setDigitalOutput(static_cast<temla::korvu_sdk::IoBank>(bank), index, value));
}

QuickCommand *QuickSession::runProgram(const QString &text)
{
    return follow(robot_session->runProgram(text));
}

QuickCommand *QuickSession::pauseProgram()
{
    return follow(robot_session->pauseProgram());
}

QuickCommand *QuickSession::resumeProgram()
{
    return follow(robot_session->resumeProgram());
}

QuickCommand *QuickSession::stopProgram()
{
    return follow(robot_session->stopProgram());
}

}  // namespace temla::korvu_sdk::quick
