/*
 * Wraps the robot controller's three SDK clients (RPC, RTDE and script) behind one Qt object that
 * turns their callbacks into signals. The constructor builds the clients, then a ProxyCore sharing
 * them, then a RealtimeRobotState cache whose three mode signals are forwarded as the proxy's own.
 * Client callbacks hold the core only weakly and reach the proxy through the core's withOwner. The
 * destructor cancels the core before it releases anything. A connection loss becomes
 * disconnected-mode signals followed by logined(false) and disconnected(). Sending a script
 * records it in the core first and records a failure if the client refuses it.
 */
#include "robot_proxy/robot_proxy.h"

#include <QDebug>
#include <QPointer>

#include <exception>

#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/protocol.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "korvu_sdk/script_client.h"
#include "proxy_core.h"
#include "request_timeouts.h"
#include "robot_proxy/error_code.h"
#include "robot_proxy/realtime_robot_state.h"
#include "sdk_handlers.h"
#include "state/realtime_robot_state_p.h"
#include "text_codec.h"

namespace temla::korvu_sdk
{
namespace
{

void registerMetaTypes()
{
    // Each type is registered under its short name and, except RobotMsg, again below under its
    // namespaced name, so signal signatures written either way can be resolved at run time.
    qRegisterMetaType<common_interface::OperationalModeType>("OperationalModeType");
    qRegisterMetaType<common_interface::RobotModeType>("RobotModeType");
    qRegisterMetaType<common_interface::SafetyModeType>("SafetyModeType");
    qRegisterMetaType<common_interface::RuntimeState>("RuntimeState");
    qRegisterMetaType<common_interface::RobotMsg>("RobotMsg");
    qRegisterMetaType<common_interface::OperationalModeType>("temla::common_interface::OperationalModeType");
    qRegisterMetaType<common_interface::RobotModeType>("temla::common_interface::RobotModeType");
    qRegisterMetaType<common_interface::SafetyModeType>("temla::common_interface::SafetyModeType");
    qRegisterMetaType<common_interface::RuntimeState>("temla::common_interface::RuntimeState");
}

}  // namespace

RobotProxy::RobotProxy(QObject *parent) : QObject(parent)
{
    ErrorCode::buildTransMap();
    registerMetaTypes();
    rpc_client = std::make_shared<RpcClient>(0);
    rtde_client = std::make_shared<RtdeClient>(0);
    script_client = std::make_shared<ScriptClient>(0);
    core = std::make_shared<detail::ProxyCore>(rpc_client, rtde_client, script_client);
    // Only the RPC client gets a request timeout; setRequestTimeout and requestTimeout later act
    // on this same client.
    rpc_client->setRequestTimeout(detail::kRpcRequestTimeoutMs);
    // This must come after the core exists, because the handlers take a weak pointer to it;
    // installed earlier, they would hold an empty pointer and drop every event.
    installClientHandlers();
    realtime_state = std::make_shared<RealtimeRobotState>(rpc_client, rtde_client);
    // The handlers installed above reach this proxy only through the core's withOwner, so the core
    // needs its owner before any event can be forwarded.
    core->attach(*this, realtime_state);
    // Only these three cache signals are forwarded directly; the other cached values reach the
    // application through emitSelectionSnapshot when a robot is selected.
    QObject::connect(realtime_state.get(), &RealtimeRobotState::runtimeStateChanged, this,
                     &RobotProxy::runtimeStateChanged);
    QObject::connect(realtime_state.get(), &RealtimeRobotState::safetyModeChanged, this,
                     &RobotProxy::safetyModeChanged);
    QObject::connect(realtime_state.get(), &RealtimeRobotState::robotModeChanged, this,
                     &RobotProxy::robotModeChanged);
}

RobotProxy::~RobotProxy()
{
    // From here on no worker or SDK callback reaches this object: waiting fills wake and end, and an
    // emission running right now is waited for.
    core->cancel();
    // The cache emits its mode signals under its own lock; once a locked read has returned after the
    // disconnect, no forwarded emission into this object is still running.
    QObject::disconnect(realtime_state.get(), nullptr, this, nullptr);
    // The returned index is unused; the call is made only for the locked read that the comment
    // above depends on.
    realtime_state->getRobotIndex();
    rtde_client.reset();
    script_client.reset();
    rpc_client.reset();
    realtime_state.reset();
}

void RobotProxy::installClientHandlers()
{
    // Because the handlers hold the core weakly, they never keep it alive; once it is gone, lock
    // fails and the event or text is dropped.
    const std::weak_ptr<detail::ProxyCore> weak = core;
    rpc_client->setLogHandler(detail::forwardSdkLog);
    rtde_client->setLogHandler(detail::forwardSdkLog);
    script_client->setLogHandler(detail::forwardSdkLog);

    // All three clients share this handler, and every event other than a connection loss is
    // ignored.
    auto on_event = [weak](int event) {
        if (event != kEventConnectionLost) {
            return;
        }
        // Several clients may report one loss; the application hears it once.
        if (auto shared = weak.lock(); shared && shared->claimLossReport()) {
            shared->withOwner([](RobotProxy &proxy) { proxy.sendDisconnectedSignal(); });
        }
    };
    rpc_client->setEventHandler(on_event);
    rtde_client->setEventHandler(on_event);
    script_client->setEventHandler(on_event);

    script_client->subscribeScriptError([weak](const std::string &text) {
        if (auto shared = weak.lock()) {
            // Script error texts go through the text codec, whereas the variable update strings
            // below are converted with QString::fromStdString.
            const QString error = detail::decodeScriptErrorText(text);
            shared->withOwner([&](RobotProxy &proxy) { emit proxy.scriptError(error); });
        }
    });
    script_client->subscribeScriptError2([weak](const std::string &first, const std::string &second) {
        if (auto shared = weak.lock()) {
            const QString a = detail::decodeScriptErrorText(first);
            const QString b = detail::decodeScriptErrorText(second);
            shared->withOwner([&](RobotProxy &proxy) { emit proxy.scriptError2(a, b); });
        }
    });
    script_client->subscribeVariableUpdate([weak](const std::string &first, const std::string &second) {
        if (auto shared = weak.lock()) {
            const QString a = QString::fromStdString(first);
            const QString b = QString::fromStdString(second);
            shared->withOwner([&](RobotProxy &proxy) { emit proxy.variableUpdate(a, b); });
        }
    });
}

std::shared_ptr<RpcClient> RobotProxy::getRpcClient()
{
    return rpc_client;
}

std::shared_ptr<RtdeClient> RobotProxy::getRtdeClient()
{
    return rtde_client;
}

std::shared_ptr<ScriptClient> RobotProxy::getScriptClient()
{
    return script_client;
}

std::shared_ptr<RealtimeRobotState> RobotProxy::getRealTimeState()
{
    return realtime_state;
}

bool RobotProxy::hasConnected()
{
    // Each client is queried separately, and the result is true only when all three report a
    // connection.
    const bool rpc = rpc_client->hasConnected();
    const bool script = script_client->hasConnected();
    const bool rtde = rtde_client->hasConnected();
    return rpc && script && rtde;
}

bool RobotProxy::hasLogined()
{
    return core->hasLogined();
}

void RobotProxy::sendDisconnectedSignal()
{
    // A slot may destroy this proxy: each emission checks that it still lives before the next.
    const QPointer<RobotProxy> alive(this);
    const int index = core->robotIndex();
    // The two mode signals go out only when realtime_state is still set and storeDisconnectedModes
    // returns true; logined(false) and disconnected() are emitted in either case.
    if (realtime_state && detail::writerOf(*realtime_state).storeDisconnectedModes(index)) {
        emit robotModeChanged(index, RobotModeType::NoController);
        if (!alive) {
            return;
        }
        emit safetyModeChanged(index, SafetyModeType::Undefined);
        if (!alive) {
            return;
        }
    }
    emit logined(false);
    if (!alive) {
        return;
    }
    emit disconnected();
}

RobotProxy::LastError RobotProxy::lastError() const
{
    return core->lastError();
}

void RobotProxy::setRequestTimeout(int timeout_ms)
{
    rpc_client->setRequestTimeout(timeout_ms);
}

int RobotProxy::requestTimeout() const
{
    return rpc_client->requestTimeout();
}

QString RobotProxy::getErrorCodeMsg(int code)
{
    return ErrorCode::lookup(code);
}

// ---- Script channel ----

int RobotProxy::sendScript(const std::string &script)
{
    // An empty script returns 1 at once: it is not recorded, not sent and not reported as a
    // failure.
    if (script.empty()) {
        return 1;
    }
    // The script is recorded before sending, so getScript returns it even if the client refuses
    // it.
    core->recordScript(script);
    const int result = script_client->sendString(script);
    // Any nonzero result from sendString is returned unchanged and also recorded as ScriptNotSent
    // with that code.
    if (result != 0) {
        core->fail(Failure::ScriptNotSent, result,
                   QStringLiteral("The script client did not take the script"));
    }
    return result;
}

std::string RobotProxy::getScript() const
{
    return core->script();
}

}  // namespace temla::korvu_sdk
