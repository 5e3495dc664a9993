/*
 * Implements the SCRIPT client as a thin front over a ClientCore subclass that speaks JSON.
 * Connection, login and timeout calls go straight to the core. sendString() sends one request and
 * maps the core's exception codes onto kScript* return codes. Incoming notifications reach the
 * handler built in makeHooks() on the session's I/O thread, which checks how many text parameters
 * each one carries and queues the matching subscriber call for the delivery thread. Subscribers
 * live in one ScriptCallbacks block behind a shared pointer; the subscribe methods write it and
 * each delivered task reads it, both under the same mutex.
 */
#include "korvu_sdk/script_client.h"

#include <mutex>

#include "client_core.h"
#include "korvu_sdk/korvu_exception.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"

namespace temla
{
namespace korvu_sdk
{
namespace detail
{

namespace wire = korvu_wire;

// The script callbacks; they are the client's, not a connection's, and survive reconnects.
struct ScriptCallbacks {
    // Guards the three slots. It is held only to copy or replace a callback, never while one runs.
    std::mutex mutex;
    ScriptErrorCallback error;
    ScriptPairCallback error2;
    ScriptPairCallback variable_update;
};

namespace
{

std::vector<std::string> stringParams(const Json &params, std::size_t count)
{
    // Throws WireError unless there are exactly count texts: for count 2, params holding one
    // string fail with "expected 2 texts". Inside the notification hook, Session::onMessage
    // catches that exception and closes the connection as ill-typed.
    auto texts = wire::asStringVector(params);
    if (texts.size() != count) {
        throw wire::WireError("expected " + std::to_string(count) + " texts");
    }
    return texts;
}

template <typename Callback, typename... Args>
void invokeCallback(const std::shared_ptr<ScriptCallbacks> &callbacks, Callback ScriptCallbacks::*slot,
                    Handlers &handlers, const Args &...args)
{
    // The callback is copied under the lock and called after the lock is released. A callback may
    // therefore subscribe again without deadlocking, and a replacement made during the call does
    // not affect the one already running.
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(callbacks->mutex);
        callback = (*callbacks).*slot;
    }
    if (!callback) {
        return;
    }
    // A subscriber's exception is logged here under the SCRIPT prefix instead of escaping the
    // delivered task.
    try {
        callback(args...);
    } catch (const std::exception &e) {
        KORVU_LOG(handlers, kLogError, std::string("SCRIPT callback threw: ") + e.what());
    } catch (...) {
        KORVU_LOG(handlers, kLogError, "SCRIPT callback threw");
    }
}

}  // namespace

class ScriptCore : public ClientCore
{
public:
    ScriptCore() : ClientCore("SCRIPT", korvu_wire::Encoding::Json) {}
    ~ScriptCore() override { disconnect(); }

    // Made once per core and captured by every session's hooks, so each connection calls the same
    // subscribers.
    const std::shared_ptr<ScriptCallbacks> callbacks = std::make_shared<ScriptCallbacks>();

protected:
    Session::Hooks makeHooks() override
    {
        Session::Hooks hooks;
        // Runs on the I/O thread. It only validates parameters and queues work; the subscriber
        // runs later on the delivery thread.
        hooks.on_notification = [callbacks = callbacks](Session &session, const std::string &method,
                                                        Json &params) {
            auto handlers = session.handlers();
            if (method == wire::kScriptErrorNotification) {
                const auto texts = stringParams(params, 1);
                // The texts and the handlers pointer are captured by value, so the task needs
                // neither params nor the session after this handler returns.
                session.deliver([callbacks, handlers, texts] {
                    invokeCallback(callbacks, &ScriptCallbacks::error, *handlers, texts[0]);
                });
            } else if (method == wire::kScriptError2Notification ||
                       method == wire::kVariableUpdateNotification) {
                const auto texts = stringParams(params, 2);
                // Both of these notifications carry two texts, so one branch serves them and only
                // the member pointer differs.
                const auto slot = method == wire::kScriptError2Notification
                                      ? &ScriptCallbacks::error2
                                      : &ScriptCallbacks::variable_update;
                session.deliver([callbacks, handlers, texts, slot] {
                    invokeCallback(callbacks, slot, *handlers, texts[0], texts[1]);
                });
            } else {
                KORVU_LOG(*handlers, kLogDebug, "SCRIPT ignored notification " + method);
            }
        };
        return hooks;
    }
};

}  // namespace detail

ScriptClient::ScriptClient(int /*mode*/) : core(std::make_shared<detail::ScriptCore>()) {}
ScriptClient::~ScriptClient()
{
    core->disconnect();
}

int ScriptClient::connect(const std::string &ip, int port)
{
    return core->connect(ip, port);
}
int ScriptClient::login(const std::string &user, const std::string &password)
{
    return core->login(user, password);
}
int ScriptClient::logout()
{
    return core->logout();
}
int ScriptClient::disconnect()
{
    return core->disconnect();
}
bool ScriptClient::hasConnected() const
{
    return core->hasConnected();
}
bool ScriptClient::hasLogined() const
{
    return core->hasLogined();
}
void ScriptClient::setLogHandler(LogHandler handler)
{
    core->setLogHandler(std::move(handler));
}
void ScriptClient::setEventHandler(EventHandler handler)
{
    core->setEventHandler(std::move(handler));
}
// Each timeout setter passes the value on and always returns 0.
int ScriptClient::setRequestTimeout(int timeout_ms)
{
    core->setRequestTimeout(timeout_ms);
    return 0;
}

int ScriptClient::requestTimeout() const
{
    return core->requestTimeout();
}

int ScriptClient::setLivenessTimeout(int timeout_ms)
{
    core->setLivenessTimeout(timeout_ms);
    return 0;
}

int ScriptClient::setConnectTimeout(int timeout_ms)
{
    core->setConnectTimeout(timeout_ms);
    return 0;
}

// Example: a request that times out raises kTimeout, which maps to kScriptNoAnswer. A code the
// server sends back falls to default and gives kScriptRejected. Only KorvuException is caught; any
// other exception propagates.
int ScriptClient::sendString(const std::string &text)
{
    namespace error_code = common_interface::error_code;
    try {
        core->call(korvu_wire::kSendString, korvu_wire::Json::array({text}));
        return 0;
    } catch (const common_interface::KorvuException &e) {
        KORVU_LOG(core->handlers(), kLogWarning, std::string("SCRIPT sendString failed: ") + e.what());
        switch (e.code()) {
            case error_code::kNotConnected:
            case error_code::kNotLoggedIn:
                return kScriptNotConnected;
            case error_code::kTooLarge:
                return kScriptTooLarge;
            case error_code::kTimeout:
            case error_code::kConnectionLost:
            case error_code::kProtocol:
                return kScriptNoAnswer;
            default:
                return kScriptRejected;
        }
    }
}

void ScriptClient::subscribeScriptError(ScriptErrorCallback callback)
{
    // Each subscribe replaces the previous callback. Passing an empty function stops delivery,
    // because invokeCallback returns early on an empty callback.
    std::lock_guard<std::mutex> lock(core->callbacks->mutex);
    core->callbacks->error = std::move(callback);
}

void ScriptClient::subscribeScriptError2(ScriptPairCallback callback)
{
    std::lock_guard<std::mutex> lock(core->callbacks->mutex);
    core->callbacks->error2 = std::move(callback);
}

void ScriptClient::subscribeVariableUpdate(ScriptPairCallback callback)
{
    std::lock_guard<std::mutex> lock(core->callbacks->mutex);
    core->callbacks->variable_update = std::move(callback);
}

}  // namespace korvu_sdk
}  // namespace temla
