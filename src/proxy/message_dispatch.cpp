/*
 * Turns each batch of robot messages from the realtime channel into RobotProxy signals and changes
 * to the cached robot records. robotMessageCallback builds one MessageDispatch per batch;
 * dispatchBatch looks up each code's template, decodes its source and routes it. A source carrying
 * a line becomes a script error; popup-control codes and text-free controller events have switches
 * of their own; every other code takes the general path of text, popup and notifications, then a
 * record change. The robot index comes from the source name, else the selected robot, and a batch
 * holding an unknown code is dispatched in full before it throws.
 */
#include <QDebug>
#include <QMetaMethod>

#include <stdexcept>

#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "library_log.h"
#include "message_codes.h"
#include "message_text.h"
#include "proxy_core.h"
#include "robot_proxy/error_code.h"
#include "robot_proxy/mode_names.h"
#include "robot_proxy/realtime_robot_state.h"
#include "robot_proxy/robot_proxy.h"
#include "state/realtime_robot_state_p.h"

namespace temla::korvu_sdk
{
namespace
{

using common_interface::OperationalModeType;
using common_interface::RobotModeType;
using common_interface::RobotMsg;
using common_interface::SafetyModeType;
using detail::MessageCode;

// Only such an index has a record in the cache; the information refreshes and the robot-type
// update are skipped for any other.
bool hasRecord(int idx)
{
    return idx >= 0 && idx < RealtimeRobotState::kRobotSlots;
}

// One batch of robot messages turned into the proxy's signals and the cache's record changes.
class MessageDispatch
{
public:
    // record_wanted: whether the record notification had a receiver when the batch began (see notify).
    MessageDispatch(RobotProxy &proxy, detail::ProxyCore &core, bool record_wanted)
        : proxy(proxy),
          core(core),
          state(*proxy.getRealTimeState()),
          writer(state),
          record_wanted(record_wanted)
    {
    }

    // Throws KorvuException(-8, "Max error code") after a batch that held an unknown code.
    void dispatchBatch(InputParser &parser);

private:
    // Codes 1, 2, 3 and 6: popups and their dismissal. True when the code is one of them.
    bool dispatchPopupControl(const RobotMsg &msg, int idx, int display_level, const QString &source_name);
    // Controller events that carry no text. True when the code is one of them.
    bool dispatchControllerEvent(const RobotMsg &msg);
    // The general path: the catalogue text, a popup or a signal of the code's own, the notifications.
    // `tmpl` is the code's catalogue template, unused when the code is unknown.
    void dispatchTextMessage(const RobotMsg &msg, int idx, int display_level, const QString &source_name,
                             bool unknown, const QString &tmpl);
    // Mode and state changes of a robot: stored into its record, then signalled.
    void applyRecordChange(const RobotMsg &msg, int idx);
    // Reads the new mode from the message text, runs the refreshes the transition calls for, and
    // gives NoController while a client is disconnected.
    RobotModeType decodeRobotMode(const std::string &text, int idx);
    // True only while both the realtime and the RPC client report a connection.
    bool clientsConnected();
    // The source decoded and split; decoded again only when it differs from the previous message's, as
    // messages mostly come in runs from one robot.
    const detail::MessageSource &sourceOf(const std::string &source);
    // The position of the robot named `source`, else the selected robot's index.
    int robotIndexFor(const std::string &source) const;
    // The two notifications every general-path message and every popup ends with.
    void notify(const RobotMsg &msg, int idx, int display_level, const QString &source_name,
                const QString &text);

    RobotProxy &proxy;
    detail::ProxyCore &core;
    RealtimeRobotState &state;
    detail::CacheWriter writer;
    // Fixed when the batch starts, so a receiver connected during the batch gets record signals
    // only from the next one.
    const bool record_wanted;
    // False until the first message, so the first source is always parsed, whatever last_source
    // holds.
    bool source_parsed = false;
    std::string last_source;
    detail::MessageSource parsed_source;
};

}  // namespace

void RobotProxy::robotMessageCallback(InputParser &parser)
{
    // Looked up once; it picks the overload that carries the whole RobotMsg.
    static const QMetaMethod record_signal =
        QMetaMethod::fromSignal(qOverload<int, QString, int, RobotMsg>(&RobotProxy::robotMessageRecieved));
    // A new dispatcher per batch, so its source cache and record_wanted never outlive one batch.
    MessageDispatch(*this, *core, isSignalConnected(record_signal)).dispatchBatch(parser);
}

void MessageDispatch::dispatchBatch(InputParser &parser)
{
    // The batch's records go back to the realtime client with the next batch, which is then read into
    // their strings' storage; taken out of the spare first, so that a nested dispatch has its own.
    thread_local std::vector<RobotMsg> spare;
    // Taking the spare's vector reuses its storage; a slot that dispatches another batch on this
    // thread finds the spare empty and gets a vector of its own.
    std::vector<RobotMsg> batch;
    batch.swap(spare);
    parser.popRobotMsgVector(batch);
    struct GiveBack {
        std::vector<RobotMsg> &records;
        // Runs on every exit, including the unknown-code throw and any exception leaving the loop,
        // so the storage always returns to the spare.
        ~GiveBack() { spare.swap(records); }
    } give_back{batch};
    bool batch_has_unknown = false;
    for (const auto &msg : batch) {
        const QString tmpl = ErrorCode::lookup(msg.code);
        // Each message is formatted by its own code; the batch only remembers that one was unknown.
        const bool unknown = tmpl == QLatin1String(error_stack::kMaxErrorCode);
        batch_has_unknown = batch_has_unknown || unknown;
        const int display_level = detail::displayLevel(msg.level);
        const detail::MessageSource &source = sourceOf(msg.source);
        try {
            if (source.has_line) {
                // A non-numeric line becomes 0. A script error skips the robot index, popups,
                // notifications and record changes.
                const int line = source.line.toInt(nullptr, 10);
                emit proxy.scriptError(line, unknown ? detail::unknownScriptErrorText(msg.code, msg.args)
                                                     : detail::fillTemplate(tmpl, msg.args));
                continue;
            }
            const int idx = robotIndexFor(msg.source);
            const QString &source_name = source.name;
            // Popup-control codes are tried before controller events; a code in neither takes the
            // general path.
            if (dispatchPopupControl(msg, idx, display_level, source_name) || dispatchControllerEvent(msg)) {
                continue;
            }
            dispatchTextMessage(msg, idx, display_level, source_name, unknown, tmpl);
            // The record changes only after the message's notifications have been emitted.
            applyRecordChange(msg, idx);
        } catch (const std::logic_error &e) {
            // A malformed number drops this message's remaining effect; the batch goes on.
            RP_LOG_WARNING() << "Robot message" << msg.code << "has an invalid argument:" << e.what();
        }
    }
    if (batch_has_unknown) {
        // Thrown only after every message in the batch has been dispatched.
        throw common_interface::KorvuException(-8, error_stack::kMaxErrorCode);
    }
}

bool MessageDispatch::dispatchPopupControl(const RobotMsg &msg, int idx, int display_level,
                                           const QString &source_name)
{
    const auto &args = msg.args;
    switch (detail::messageCode(msg.code)) {
        case MessageCode::Popup: {
            const QString text = detail::argOr(args, 1);
            // args[2] is read as a base-10 number; text that is not one gives 0.
            emit proxy.popup(idx, display_level, detail::argOr(args, 0), text,
                             detail::argOr(args, 2).toInt(nullptr, 10));
            // A popup ends with the same two notifications as the general path, carrying its text
            // argument.
            notify(msg, idx, display_level, source_name, text);
            return true;
        }
        case MessageCode::PopupDismiss:
            emit proxy.popupDismiss(detail::argOr(args, 0));
            return true;
        case MessageCode::PopupDismissById: {
            // A missing or non-numeric id is logged, and the message still counts as handled.
            if (args.empty()) {
                RP_LOG_WARNING() << "Popup dismiss by id message has no id.";
                return true;
            }
            bool ok = false;
            const QString text = QString::fromStdString(args[0]);
            const int id = text.toInt(&ok, 10);
            if (ok) {
                emit proxy.popupDismissById(id);
            } else {
                RP_LOG_WARNING() << "Invalid popup dismiss id:" << text;
            }
            return true;
        }
        case MessageCode::SystemHalt:
            emit proxy.systemHalt(detail::argOr(args, 0));
            return true;
        default:
            return false;
    }
}

bool MessageDispatch::dispatchControllerEvent(const RobotMsg &msg)
{
    const auto &args = msg.args;
    switch (detail::messageCode(msg.code)) {
        case MessageCode::ModbusSignalCreated:
            // The signal is sent even without arguments; the cache changes only when a name is
            // present.
            emit proxy.modbusSignalCreated(detail::argOr(args, 0));
            if (!args.empty()) {
                state.addModbusSignalName(args[0]);
            }
            return true;
        case MessageCode::ModbusSignalRemoved:
            emit proxy.modbusSignalRemoved(detail::argOr(args, 0));
            if (!args.empty()) {
                state.removeModbusSignalName(args[0]);
            }
            return true;
        case MessageCode::Silent:
            return true;
        case MessageCode::RuntimeContext:
        case MessageCode::InterpreterContext:
            // A context message with fewer than four arguments is consumed without a signal;
            // non-numeric numbers become 0.
            if (args.size() >= 4) {
                const int tid = detail::argOr(args, 0).toInt(nullptr, 10);
                const int lineno = detail::argOr(args, 1).toInt(nullptr, 10);
                const int index = detail::argOr(args, 2).toInt(nullptr, 10);
                if (detail::messageCode(msg.code) == MessageCode::RuntimeContext) {
                    emit proxy.runtimeContextUpdated(tid, lineno, index, detail::argOr(args, 3));
                } else {
                    emit proxy.interpContextUpdated(tid, lineno, index, detail::argOr(args, 3));
                }
            }
            return true;
        case MessageCode::TaskDeleted:
            emit proxy.taskDeleted(detail::argOr(args, 0).toInt(nullptr, 10));
            return true;
        case MessageCode::PnValueChanged:
            // Arguments that are not numbers throw from the parser and end this message at
            // dispatchBatch's catch.
            proxy.pnValueChanged(args);
            return true;
        case MessageCode::PnConnectionChanged:
            if (!args.empty()) {
                // Only the exact text "true" counts as connected; a reconnect asks for a new PN
                // fill, while a disconnect starts nothing here.
                const bool now_connected = args[0] == "true";
                core.setPnConnected(now_connected);
                RP_LOG_DEBUG() << "pn_server connected changed:" << (now_connected ? "true" : "false");
                if (now_connected) {
                    core.startPnFill();
                }
            }
            return true;
        case MessageCode::PnioDeviceChanged:
            if (!args.empty()) {
                emit proxy.pnioDeviceChanged(detail::argOr(args, 0));
            }
            return true;
        case MessageCode::PnioNetworkChanged:
            if (args.size() >= 3) {
                emit proxy.pnioNetworkChanged(detail::argOr(args, 0), detail::argOr(args, 1),
                                              detail::argOr(args, 2));
            }
            return true;
        case MessageCode::IcmStatusChanged:
            if (!args.empty()) {
                // Only the exact text "Connected" counts as connected.
                const bool status = args[0] == "Connected";
                core.setIcmConnected(status);
                emit proxy.icmStatusChanged(status);
            }
            return true;
        case MessageCode::EipValueChanged:
            proxy.eipValueChanged(args);
            return true;
        case MessageCode::EipConnectionChanged:
            if (!args.empty()) {
                // A non-numeric status throws and is caught per message; the status is stored
                // before the signal, so receivers reading getEipConnected see the new value, and
                // only status 1 starts a fill.
                const int status = std::stoi(args[0]);
                core.setEipStatus(status);
                emit proxy.sigEipConnectionStatusChanged(status);
                RP_LOG_DEBUG() << "eip_slave_server connected changed:" << status;
                if (status == 1) {
                    core.startEipFill();
                }
            }
            return true;
        case MessageCode::TeachPendantEnabled:
            if (!args.empty()) {
                emit proxy.teachPendantEnabledChanged(args[0] == "true");
            }
            return true;
        default:
            return false;
    }
}

void MessageDispatch::dispatchTextMessage(const RobotMsg &msg, int idx, int display_level,
                                          const QString &source_name, bool unknown, const QString &tmpl)
{
    const auto &args = msg.args;
    // An unknown code's text is built from the code and its arguments instead of a template.
    const QString body =
        unknown ? detail::unknownMessageText(msg.code, args) : detail::fillTemplate(tmpl, args);
    const QString text = detail::frameText(msg.code, body);
    switch (detail::messageCode(msg.code)) {
        case MessageCode::JointMovedDuringPoweroff:
            emit proxy.jointMovedDuringPoweroff(idx);
            break;
        case MessageCode::ToolSensorChanged:
            emit proxy.robotToolSensorChanged(idx, detail::argOr(args, 0));
            break;
        case MessageCode::ToolSensorRemoved:
            emit proxy.robotToolSensorRemoved(idx);
            break;
        case MessageCode::ToolSensorStatus:
            if (!args.empty()) {
                emit proxy.robotToolSensorStatusChanged(idx, args[0] == "true");
            }
            break;
        case MessageCode::RobotCollision:
            emit proxy.robotCollisionOccurred(idx, detail::argOr(args, 0, QStringLiteral("0")));
            break;
        case MessageCode::ProgramLoaded:
            emit proxy.programLoaded(idx, detail::argOr(args, 0));
            break;
        default:
            // Axis errors always get popupAxisError; any other code in the default branch pops up
            // only at a raw level of 2 or less, and the codes with a signal of their own above get
            // no popup.
            if (detail::isAxisError(msg.code)) {
                emit proxy.popupAxisError(idx, display_level, source_name, text, 0, detail::argOr(args, 0));
            } else if (msg.level <= 2) {
                emit proxy.popup(idx, display_level, source_name, text, 0);
            }
            break;
    }
    notify(msg, idx, display_level, source_name, text);
}

void MessageDispatch::notify(const RobotMsg &msg, int idx, int display_level, const QString &source_name,
                             const QString &text)
{
    emit proxy.robotMessageRecieved(idx, source_name, display_level, msg.code, text);
    // The record signal takes the message by value: emitting it copies every string of the message, the
    // only effect when nothing is connected to it, so the copy is skipped then.
    if (record_wanted) {
        emit proxy.robotMessageRecieved(idx, source_name, display_level, msg);
    }
}

const detail::MessageSource &MessageDispatch::sourceOf(const std::string &source)
{
    // Example: a run of ten messages from one robot parses its source once; a different source in
    // between forces a new parse.
    if (!source_parsed || source != last_source) {
        parsed_source = detail::parseSource(source);
        last_source = source;
        source_parsed = true;
    }
    return parsed_source;
}

int MessageDispatch::robotIndexFor(const std::string &source) const
{
    const int named = writer.robotIndexOf(source);
    // A negative index from the writer means the name is unknown, and the selected robot stands
    // in.
    return named >= 0 ? named : core.robotIndex();
}

bool MessageDispatch::clientsConnected()
{
    return proxy.getRtdeClient()->hasConnected() && proxy.getRpcClient()->hasConnected();
}

RobotModeType MessageDispatch::decodeRobotMode(const std::string &text, int idx)
{
    // Read before applyRecordChange stores the new mode, so it is the mode being left.
    const RobotModeType previous = writer.storedRobotMode(idx);
    // Text that names no known mode becomes NoController.
    const RobotModeType mode =
        common_interface::robotModeFromText(text).value_or(RobotModeType::NoController);
    const bool refresh = hasRecord(idx);
    // Refreshes depend on the transition: any mode but Disconnected after Disconnected reloads the
    // login information, Idle after PowerOn reloads that robot's power-on information, and every
    // Running message updates gravity; robots without a record get none of these.
    const bool after_disconnected = refresh && previous == RobotModeType::Disconnected;
    switch (mode) {
        case RobotModeType::Disconnected:
            break;
        case RobotModeType::Idle:
            if (after_disconnected) {
                state.updateRobotInformationOnLogin();
            } else if (refresh && previous == RobotModeType::PowerOn) {
                state.updateRobotInformationOnPoweron(idx);
            }
            break;
        case RobotModeType::Running:
            if (refresh) {
                state.updateGravity(idx);
            }
            if (after_disconnected) {
                state.updateRobotInformationOnLogin();
            }
            break;
        default:
            if (after_disconnected) {
                state.updateRobotInformationOnLogin();
            }
            break;
    }
    // The refreshes above happen regardless, but the stored and signalled mode is NoController
    // while either client is disconnected.
    return clientsConnected() ? mode : RobotModeType::NoController;
}

void MessageDispatch::applyRecordChange(const RobotMsg &msg, int idx)
{
    const auto &args = msg.args;
    // Every record change reads the first argument, so a message without arguments changes
    // nothing.
    if (args.empty()) {
        return;
    }
    const std::string &first = args[0];
    switch (detail::messageCode(msg.code)) {
        case MessageCode::OperationalModeChanged: {
            // Unknown text is stored as Disabled.
            const auto mode =
                common_interface::operationalModeFromText(first).value_or(OperationalModeType::Disabled);
            writer.storeOperationalMode(idx, mode);
            emit proxy.operationalModeChanged(idx, mode);
            break;
        }
        case MessageCode::SafetyModeChanged: {
            auto mode = common_interface::safetyModeFromText(first).value_or(SafetyModeType::Undefined);
            // While a client is disconnected, the safety mode is stored as Undefined whatever the
            // text said.
            if (!clientsConnected()) {
                mode = SafetyModeType::Undefined;
            }
            writer.storeSafetyMode(idx, mode);
            emit proxy.safetyModeChanged(idx, mode);
            break;
        }
        case MessageCode::RobotModeChanged: {
            const RobotModeType mode = decodeRobotMode(first, idx);
            writer.storeRobotMode(idx, mode);
            emit proxy.robotModeChanged(idx, mode);
            break;
        }
        case MessageCode::FreedriveChanged: {
            // Any text other than "true" stores false.
            const bool enabled = first == "true";
            writer.storeFreedriveEnabled(idx, enabled);
            emit proxy.freedriveEnabled(idx, enabled);
            break;
        }
        case MessageCode::RobotTypeChanged:
            // Needs two arguments; the signal carries the type but no robot index.
            if (args.size() >= 2) {
                writer.storeRobotType(idx, args[0], args[1]);
                if (hasRecord(idx)) {
                    state.updateHDParamOnRobotTypeChanged(idx);
                }
                emit proxy.robotTypeChanged(QString::fromStdString(args[0]), QString::fromStdString(args[1]));
            }
            break;
        case MessageCode::LinkModeChanged:
            // Unlike freedrive, text other than "true" or "false" leaves the link mode unchanged
            // and sends nothing.
            if (first == "true" || first == "false") {
                const bool enabled = first == "true";
                writer.storeLinkModeEnabled(idx, enabled);
                emit proxy.linkModeChanged(idx, enabled);
            }
            break;
        case MessageCode::SlowDownChanged: {
            // std::stoi takes a leading number, so "3x" gives 3, while text without one throws and
            // is caught per message.
            const int level = std::stoi(first);
            writer.storeSlowDownLevel(idx, level);
            emit proxy.slowDownChanged(idx, level);
            break;
        }
        default:
            break;
    }
}

}  // namespace temla::korvu_sdk
