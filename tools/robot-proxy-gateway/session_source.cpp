/*
 * Adapts a RobotSession to the DeviceSource interface. Each constructor first connects the
 * session's signals and then opens the session. The signal handlers keep the last controller
 * message and the set of open popup ids, which values() copies with a snapshot into DeviceValues.
 * execute() starts a command and only logs its outcome when it finishes. The log label begins as
 * the controller name plus the robot name (or "#0") and switches to the robot's reported name once
 * the session is Ready.
 */
#include "session_source.h"

#include <QMetaEnum>

#include "gateway_log.h"

namespace gateway
{
namespace
{

using temla::korvu_sdk::CommandResult;
using temla::korvu_sdk::IoBank;
using temla::korvu_sdk::RobotCommand;
using temla::korvu_sdk::RobotSession;

QString stateName(RobotSession::ConnectionState state)
{
    // The key of the enum value as registered with the meta-object system; valueToKey yields null
    // for an unknown value, which gives an empty string.
    return QString::fromLatin1(
        QMetaEnum::fromType<RobotSession::ConnectionState>().valueToKey(static_cast<int>(state)));
}

}  // namespace

SessionSource::SessionSource(const ControllerConfig &controller, const QString &robot_name, QObject *parent)
    : QObject(parent), label(QString::fromStdString(controller.name) + "/" + robot_name)
{
    // Connected before open(), so no state change or message the session emits after opening is
    // missed.
    watch();
    robot_session.open(QString::fromStdString(controller.host), controller.port,
                       QString::fromStdString(controller.user), QString::fromStdString(controller.password),
                       robot_name);
}

SessionSource::SessionSource(const ControllerConfig &controller, QObject *parent)
    : QObject(parent), label(QString::fromStdString(controller.name) + "/#0")
{
    watch();
    // Passes 0 where the other constructor passes a robot name.
    robot_session.open(QString::fromStdString(controller.host), controller.port,
                       QString::fromStdString(controller.user), QString::fromStdString(controller.password),
                       0);
}

void SessionSource::watch()
{
    connect(&robot_session, &RobotSession::stateChanged, this, &SessionSource::stateChanged);
    connect(&robot_session, &RobotSession::messageReceived, this,
            [this](int level, int code, const QString &, const QString &text) {
                // Only the latest message is kept; each one overwrites all three fields, including
                // those of an earlier, more severe message.
                message_level = level;
                message_code = code;
                message_text = text.toStdString();
            });
    connect(&robot_session, &RobotSession::popupRaised, this,
            [this](int id, int, const QString &, const QString &) { open_popups.insert(id); });
    connect(&robot_session, &RobotSession::popupDismissed, this, [this](int id) { open_popups.erase(id); });
}

void SessionSource::stateChanged(RobotSession::ConnectionState state)
{
    if (state == RobotSession::ConnectionState::Ready) {
        // Keeps everything up to and including the first '/', then appends the session's robot
        // name; for example, "cellA/#0" becomes "cellA/arm1".
        label = label.left(label.indexOf('/') + 1) + robot_session.robotName();
        qCInfo(gatewayLog).noquote() << label << "ready";
        return;
    }
    // A popup of a lost controller is not open any more for anybody watching the new connection.
    open_popups.clear();
    if (state == RobotSession::ConnectionState::Reconnecting ||
        state == RobotSession::ConnectionState::Failed) {
        qCWarning(gatewayLog).noquote() << label << stateName(state) << robot_session.lastError();
    }
}

bool SessionSource::ready() const
{
    return robot_session.state() == RobotSession::ConnectionState::Ready;
}

DeviceValues SessionSource::values() const
{
    // Taken once, so every snapshot field in the result comes from the same moment.
    const temla::korvu_sdk::RobotSnapshot snapshot = robot_session.snapshot();
    DeviceValues values;
    values.connection_state = stateName(robot_session.state()).toStdString();
    values.robot_mode = static_cast<std::int32_t>(snapshot.robot_mode);
    values.safety_mode = static_cast<std::int32_t>(snapshot.safety_mode);
    values.operational_mode = static_cast<std::int32_t>(snapshot.operational_mode);
    values.program_state = static_cast<std::int32_t>(snapshot.runtime_state);
    values.program_line = snapshot.program_line;
    values.joint_positions = snapshot.joint_positions;
    // Copies only as many elements as both poses have; any remaining tcp_pose entries keep their
    // DeviceValues defaults.
    for (std::size_t i = 0; i < values.tcp_pose.size() && i < snapshot.tcp_pose.size(); ++i) {
        values.tcp_pose[i] = snapshot.tcp_pose[i];
    }
    values.speed_fraction = snapshot.speed_fraction;
    // Only the Standard bank is published; the other banks of the snapshot are ignored.
    values.digital_inputs = snapshot.digital_inputs[static_cast<std::size_t>(IoBank::Standard)];
    values.digital_outputs = snapshot.digital_outputs[static_cast<std::size_t>(IoBank::Standard)];
    values.message_code = message_code;
    values.message_level = message_level;
    values.message_text = message_text;
    values.popups_open = static_cast<std::int32_t>(open_popups.size());
    return values;
}

void SessionSource::execute(DeviceCommand command, double value)
{
    // value is used only by SpeedFraction; the other commands ignore it.
    RobotCommand *running = nullptr;
    switch (command) {
        case DeviceCommand::ProgramPause:
            running = robot_session.pauseProgram();
            break;
        case DeviceCommand::ProgramResume:
            running = robot_session.resumeProgram();
            break;
        case DeviceCommand::ProgramStop:
            running = robot_session.stopProgram();
            break;
        case DeviceCommand::MotionStop:
            running = robot_session.stopMotion();
            break;
        case DeviceCommand::SpeedFraction:
            running = robot_session.setSpeedFraction(value);
            break;
    }
    const QString what = label + " " + commandName(command);
    qCInfo(gatewayLog).noquote() << what << "requested";
    // execute() returns before the command finishes; the result is only logged, and the connection
    // ends with this source as its context object.
    connect(running, &RobotCommand::finished, this, [what](const CommandResult &result) {
        if (result.outcome == temla::korvu_sdk::CommandOutcome::Done) {
            qCInfo(gatewayLog).noquote() << what << "done";
        } else {
            qCWarning(gatewayLog).noquote()
                << what << "ended" << static_cast<int>(result.outcome) << result.code << result.text;
        }
    });
}

}  // namespace gateway
