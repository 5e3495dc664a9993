/*
 * Runs the connection and login life cycle that the clients share. connect() builds a new Session
 * from this core's name, encoding, handlers and the subclass's makeHooks(), and stores it as
 * current only after it opens. Every other call first copies the current shared_ptr through
 * session() under session_mutex and then works on that copy without the lock. A concurrent
 * disconnect() therefore cannot free a session while a call is still using it. login() keeps the
 * last failure and turns exception codes into integer results, and call() checks both connection
 * and login before it sends a request.
 */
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

using common_interface::KorvuException;
namespace error_code = common_interface::error_code;

ClientCore::ClientCore(std::string name, korvu_wire::Encoding encoding)
    : client_name(std::move(name)), encoding(encoding)
{
}

ClientCore::~ClientCore()
{
    // A subclass destructor may already have called disconnect(); this second call then finds no
    // session and only returns 0.
    disconnect();
}

std::shared_ptr<Session> ClientCore::session() const
{
    std::lock_guard<std::mutex> lock(session_mutex);
    // Returns a copy, so the caller keeps this session alive even if connect() or disconnect()
    // replaces it meanwhile.
    return current_session;
}

int ClientCore::connect(const std::string &ip, int port)
{
    // Makes concurrent connect() calls wait in turn. A caller that waited then finds the session
    // the first caller opened and returns kConnectOk.
    std::lock_guard<std::mutex> connecting(connect_mutex);
    std::shared_ptr<Session> stale;
    {
        std::lock_guard<std::mutex> lock(session_mutex);
        // An open session is kept as it is, so a second connect() succeeds without contacting ip
        // and port, even if they differ.
        if (current_session && current_session->isOpen()) {
            return kConnectOk;
        }
        stale = std::move(current_session);
    }
    // A session that is no longer open was taken out under the lock and is shut down here, outside
    // it, so session() callers are not blocked while it closes.
    if (stale) {
        stale->shutdown();
    }
    auto fresh = std::make_shared<Session>(client_name, encoding, shared_handlers, makeHooks());
    // The liveness and connect timeouts are read once here, so the session keeps the values
    // current at this moment.
    const int result = fresh->open(ip, port, liveness_ms.load(), connect_ms.load());
    if (result != kConnectOk) {
        // On failure nothing is stored: current_session stays empty and the new session is
        // dropped.
        return result;
    }
    std::lock_guard<std::mutex> lock(session_mutex);
    current_session = std::move(fresh);
    return kConnectOk;
}

int ClientCore::login(const std::string &user, const std::string &password)
{
    const auto current = session();
    if (!current || !current->isOpen()) {
        return kLoginNotConnected;
    }
    try {
        // Only `true` logs in; any other answer is a protocol fault, so the hook closes the
        // connection and the request raises kProtocol.
        current->request(korvu_wire::kLogin, Json::array({user, password}), requestTimeout(),
                         [](const Json &result) {
                             if (result != Json(true)) {
                                 throw korvu_wire::WireError("login answered " + result.dump());
                             }
                         });
        // Reached only after the request returned, which means the hook accepted the answer.
        current->setLoggedIn(true);
        return 0;
    } catch (const KorvuException &e) {
        KORVU_LOG(*shared_handlers, kLogWarning, client_name + " login failed: " + e.what());
        {
            std::lock_guard<std::mutex> lock(failure_mutex);
            // Overwritten by each failed login and left unchanged by a successful one, so it may
            // describe an earlier attempt.
            login_failure = LoginFailure{e.code(), e.what()};
        }
        // Failures where no usable answer came back map to kLoginNoAnswer; the kProtocol raised
        // when the hook rejects a non-true answer lands there too. Any other code maps to
        // kLoginRejected.
        switch (e.code()) {
            case error_code::kNotConnected:
                return kLoginNotConnected;
            case error_code::kTimeout:
            case error_code::kConnectionLost:
            case error_code::kProtocol:
                return kLoginNoAnswer;
            default:
                return kLoginRejected;
        }
    }
}

LoginFailure ClientCore::lastLoginFailure() const
{
    std::lock_guard<std::mutex> lock(failure_mutex);
    return login_failure;
}

int ClientCore::logout()
{
    return logout(requestTimeout());
}

int ClientCore::logout(int timeout_ms)
{
    const auto current = session();
    if (!current || !current->isOpen()) {
        return 0;
    }
    if (current->isLoggedIn()) {
        try {
            // The timeout is at least 1 ms, so logout(0) waits 1 ms. A failure is only logged, at
            // debug level.
            current->request(korvu_wire::kLogout, Json::array(), timeout_ms < 1 ? 1 : timeout_ms);
        } catch (const KorvuException &e) {
            KORVU_LOG(*shared_handlers, kLogDebug, client_name + " logout: " + e.what());
        }
    }
    // Cleared even when the logout request failed, so logout() returns 0 in every case.
    current->setLoggedIn(false);
    return 0;
}

int ClientCore::disconnect()
{
    std::shared_ptr<Session> current;
    {
        std::lock_guard<std::mutex> lock(session_mutex);
        current = std::move(current_session);
    }
    // Returns 0 whether or not a session existed.
    if (current) {
        current->shutdown();
    }
    return 0;
}

bool ClientCore::hasConnected() const
{
    const auto current = session();
    return current && current->isOpen();
}

bool ClientCore::hasLogined() const
{
    const auto current = session();
    return current && current->isLoggedIn();
}

Json ClientCore::call(const std::string &method, Json params, Session::ResultHook hook)
{
    const auto current = session();
    if (!current || !current->isOpen()) {
        throw KorvuException(error_code::kNotConnected, client_name + " client is not connected");
    }
    // The connection is checked first, so a closed session raises kNotConnected rather than
    // kNotLoggedIn.
    if (!current->isLoggedIn()) {
        throw KorvuException(error_code::kNotLoggedIn, client_name + " client is not logged in");
    }
    return current->request(method, std::move(params), requestTimeout(), std::move(hook));
}

void ClientCore::failConnection(const std::string &reason)
{
    // Does nothing when there is no current session.
    if (const auto current = session()) {
        current->fail(reason);
    }
}

}  // namespace detail
}  // namespace korvu_sdk
}  // namespace temla
