/*
 * Runs the simulator's three TCP servers (RPC, realtime and script) on the simulator's io context.
 * bind() must run before startAccepting(), and close() ends everything. Each accepted socket
 * becomes a Session that wraps a FramedConnection and is kept in sim.sessions. Its decoded
 * requests pass through handleRequest(), which applies login throttling, call counting and the
 * injected failures and stalls, then either hands the request to the program runner or routes it
 * to the RPC or realtime handler. Connection and login counters live under the simulator's lock,
 * because public members read them from other threads; sessions and timers are touched only on the
 * io thread.
 */
#include "connections.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "korvu_wire/values.h"
#include "program/program_runner.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{
namespace
{

using korvu_wire::Encoding;
using korvu_wire::Envelope;
using korvu_wire::FramedConnection;
using korvu_wire::Json;

// How many free base ports bind() tries when options.base_port is 0.
constexpr int kPickAttempts = 64;
// Bound on the methods whose calls the simulator counts.
constexpr size_t kMaxCountedMethods = 4096;
// Bound on the addresses whose wrong logins the simulator remembers; past it the first in address
// order makes room.
constexpr size_t kMaxTrackedPeers = 1024;
// Bytes of a peer's text that reach the log.
constexpr size_t kMaxLoggedText = 64;

// A peer's text as the log shows it: printable ASCII as is, every other byte, the quote and the
// backslash as \xNN, so that no text forges a line or hides in control sequences; cut with "...".
std::string logText(std::string_view text)
{
    // Only the first kMaxLoggedText bytes are scanned. For example, "a\nb" is shown as a\x0ab, and
    // a 70-byte text shows its first 64 bytes followed by "...".
    std::string shown;
    for (size_t i = 0; i < text.size() && i < kMaxLoggedText; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            // Room for the four characters of \xNN plus the terminating NUL written by snprintf.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return text.size() > kMaxLoggedText ? shown + "..." : shown;
}

// asio's system category does not compare equal to std::errc conditions: its own codes, and the
// value for ENFILE, for which it has none.
bool outOfDescriptors(const std::error_code &ec)
{
    // Exhausted descriptors, buffers or memory all send the acceptor to shed() instead of an
    // immediate retry, since the pending connection would fail the same way again at once.
    return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
           ec == asio::error::no_memory ||
           (ec.category() == asio::error::get_system_category() && ec.value() == ENFILE);
}

// The argument is the failure count after the latest failure. Counts 0 to 2 give no delay, 3 gives
// 100 ms, 4 gives 200 ms and 8 gives 3200 ms. At 9 the doubling reaches 6400 ms and is capped at
// 5000 ms.
std::chrono::milliseconds loginDelay(int failures)
{
    if (failures < kFreeLoginFailures) {
        return std::chrono::milliseconds{0};
    }
    auto delay = kFirstLoginDelay;
    for (int i = kFreeLoginFailures; i < failures && delay < kMaxLoginDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, kMaxLoginDelay);
}

// The realtime server speaks MsgPack and the others JSON. The same choice applies to decoding
// requests and to serializing answers.
Encoding encodingOf(const Session &session)
{
    return session.kind == ServerKind::Realtime ? Encoding::MsgPack : Encoding::Json;
}

}  // namespace

// ServerKind::All, or any other value, is shown as "all".
const char *serverName(ServerKind kind)
{
    switch (kind) {
        case ServerKind::Rpc:
            return "rpc";
        case ServerKind::Realtime:
            return "realtime";
        case ServerKind::Script:
            return "script";
        default:
            return "all";
    }
}

void Connections::bind()
{
    const auto address = asio::ip::make_address(sim.options.host);
    const std::array<int, kServerCount> offsets{korvu_wire::kRpcPortOffset, korvu_wire::kRealtimePortOffset,
                                                korvu_wire::kScriptPortOffset};
    // A fixed base port gets one attempt. A picked base gets kPickAttempts, because the derived
    // realtime or script port may already be taken.
    const int attempts = sim.options.base_port == 0 ? kPickAttempts : 1;
    std::error_code last_error;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int base = sim.options.base_port;
        // On a failed attempt these acceptors go out of scope, which closes them before the next
        // attempt.
        std::array<std::unique_ptr<asio::ip::tcp::acceptor>, kServerCount> bound;
        std::error_code ec;
        for (size_t k = 0; k < kServerCount && !ec; ++k) {
            auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(sim.io);
            acceptor->open(address.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
            if (!ec) {
                acceptor->set_option(asio::socket_base::reuse_address(true), ec);
            }
            // A picked base comes from the ephemeral port the RPC server was given.
            int port = (base == 0) ? 0 : base + offsets[k];
            // A base that pushes an offset past 65535 would not fit in unsigned short, so it
            // counts as "in use" and a picked base moves on to the next attempt.
            if (!ec && port > 65535) {
                ec = asio::error::address_in_use;
            }
            if (!ec) {
                acceptor->bind({address, static_cast<unsigned short>(port)}, ec);
            }
            if (!ec) {
                acceptor->listen(asio::socket_base::max_listen_connections, ec);
            }
            if (!ec) {
                // shed() accepts on the descriptor directly and must never block.
                acceptor->native_non_blocking(true, ec);
            }
            // Only the first server, RPC, binds to port 0. Its port fixes the base: if RPC is
            // given 40004 and its offset is 4, the base is 40000, so realtime binds 40010 and
            // script 40002.
            if (!ec && base == 0) {
                base = acceptor->local_endpoint().port() - offsets[k];
                if (base <= 0) {
                    ec = asio::error::address_in_use;
                }
            }
            bound[k] = std::move(acceptor);
        }
        if (!ec) {
            // Acceptors and base_port are committed only once all three servers are bound and
            // listening.
            acceptors = std::move(bound);
            sim.base_port = base;
            return;
        }
        last_error = ec;
    }
    // Reports the error of the final attempt only.
    throw std::system_error(last_error, "korvu_sim: cannot bind the servers on " + sim.options.host);
}

void Connections::startAccepting()
{
    // Holds one spare descriptor so that shed() can free it when the process runs out of
    // descriptors.
    if (reserve_descriptor < 0) {
        reserve_descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    for (auto kind : {ServerKind::Rpc, ServerKind::Realtime, ServerKind::Script}) {
        accept(kind);
    }
}

void Connections::close()
{
    // Closing the acceptors makes their pending accepts end with operation_aborted, which stops
    // the accept loops.
    for (auto &acceptor : acceptors) {
        std::error_code ignored;
        acceptor->close(ignored);
    }
    // Cancelled stall timers run their handlers later with an error, so held answers and held
    // logins are dropped and never sent. Cancelling does not run handlers inline, so the handlers'
    // erasures cannot disturb this loop.
    for (const auto &timer : stall_timers) {
        timer->cancel();
    }
    for (const auto &timer : backoff_timers) {
        if (timer) {
            timer->cancel();
        }
    }
    for (const auto &session : sim.sessions) {
        RealtimeServer::closeChannels(*session);
        if (session->login_timer) {
            session->login_timer->cancel();
        }
        // Sessions stay in sim.sessions until each onClosed handler runs.
        session->connection->close();
    }
    if (reserve_descriptor >= 0) {
        ::close(reserve_descriptor);
        reserve_descriptor = -1;
    }
}

void Connections::drop(ServerKind kind)
{
    // Only the connections are closed; each session is removed and counted down later in onClosed.
    for (const auto &session : sim.sessions) {
        if (kind == ServerKind::All || session->kind == kind) {
            session->connection->close();
        }
    }
}

void Connections::send(const std::shared_ptr<Session> &session, const Json &message)
{
    session->connection->send(korvu_wire::serialize(message, encodingOf(*session)));
}

void Connections::accept(ServerKind kind)
{
    acceptors[slot(kind)]->async_accept(
        [self = sim.shared_from_this(), kind](std::error_code ec, asio::ip::tcp::socket socket) {
            Connections &connections = self->connections;
            // Once the acceptor is closed, the loop ends without re-arming.
            if (ec == asio::error::operation_aborted || !connections.acceptors[slot(kind)]->is_open()) {
                return;
            }
            // shed() re-arms the accept loop after a backoff instead of at once.
            if (outOfDescriptors(ec)) {
                connections.shed(kind);
                return;
            }
            if (!ec) {
                connections.admit(kind, std::move(socket));
            }
            // Other accept errors drop that one connection, and the loop keeps accepting.
            connections.accept(kind);
        });
}

void Connections::admit(ServerKind kind, asio::ip::tcp::socket socket)
{
    std::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const std::string peer = remote.address().to_string() + ":" + std::to_string(remote.port());
    // The limit is per server: a full RPC server still accepts realtime connections.
    const bool full =
        sim.locked([&] { return sim.connection_counts[slot(kind)] >= sim.options.max_connections; });
    if (full) {
        sim.log(std::string(serverName(kind)) + " connection from " + peer +
                " refused: " + std::to_string(sim.options.max_connections) + " connections open");
        socket.close(ignored);
        return;
    }
    auto session = std::make_shared<Session>();
    session->kind = kind;
    session->connection =
        std::make_shared<FramedConnection>(std::move(socket), korvu_wire::kMaxFrameSize, input_budget);
    // Frames stay small until login raises the limit.
    session->connection->setMaxIncomingFrame(kLoginFrameLimit);
    session->peer = peer;
    session->address = remote.address().to_string();
    sim.sessions.insert(session);
    // The count is changed under the lock because connectionCount() and the wait functions read it
    // from other threads.
    sim.locked([&] { ++sim.connection_counts[slot(kind)]; });
    sim.log(std::string(serverName(kind)) + " connection from " + session->peer);
    armLoginDeadline(session);
    std::weak_ptr<Session> weak = session;
    session->connection->start(
        [self = sim.shared_from_this(), weak](std::string &payload) {
            // A message for a session that no longer exists is ignored. The close handler keeps
            // the session itself so that onClosed always has it.
            if (auto s = weak.lock()) {
                self->connections.onMessage(s, payload);
            }
        },
        [self = sim.shared_from_this(), session](const std::string &reason, bool local) {
            self->connections.onClosed(session, reason, local);
        });
    sim.notifyChange();
}

void Connections::shed(ServerKind kind)
{
    // Without this, the pending connection would stay in the backlog and every accept would fail
    // immediately again.
    auto &acceptor = *acceptors[slot(kind)];
    if (reserve_descriptor >= 0) {
        ::close(reserve_descriptor);
        // The acceptor is non-blocking, so this returns -1 at once if no connection is pending.
        const int taken = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (taken >= 0) {
            ::close(taken);
        }
        // If this reopen fails, later sheds only pause without taking a connection.
        reserve_descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    sim.log(std::string(serverName(kind)) +
            " server out of descriptors: a connection refused, accepting again in " +
            std::to_string(kAcceptBackoff.count()) + " ms");
    auto &timer = backoff_timers[slot(kind)];
    if (!timer) {
        timer = std::make_unique<asio::steady_timer>(sim.io);
    }
    timer->expires_after(kAcceptBackoff);
    timer->async_wait([self = sim.shared_from_this(), kind](std::error_code ec) {
        if (!ec && self->connections.acceptors[slot(kind)]->is_open()) {
            self->connections.accept(kind);
        }
    });
}

void Connections::armLoginDeadline(const std::shared_ptr<Session> &session)
{
    // One timer per session is reused. Re-arming it aborts the previous wait, whose handler then
    // sees an error and does nothing.
    if (!session->login_timer) {
        session->login_timer = std::make_unique<asio::steady_timer>(sim.io);
    }
    session->login_timer->expires_after(sim.options.login_deadline);
    session->login_timer->async_wait(
        [weak = std::weak_ptr<Session>(session), deadline = sim.options.login_deadline](std::error_code ec) {
            auto s = weak.lock();
            // A session that logs in before expiry is left alone, and one that logged out is
            // checked against the new deadline.
            if (!ec && s && !s->logged_in) {
                s->connection->abort("no login within " + std::to_string(deadline.count()) + " ms");
            }
        });
}

void Connections::onClosed(const std::shared_ptr<Session> &session, const std::string &reason, bool local)
{
    // The close handler may run inside FramedConnection's strand work; finish on a fresh handler.
    asio::post(sim.io, [self = sim.shared_from_this(), session, reason, local] {
        // An erase that finds nothing means the session was already handled, so the counters are
        // not decremented twice.
        if (self->sessions.erase(session) == 0) {
            return;
        }
        RealtimeServer::closeChannels(*session);
        if (session->login_timer) {
            session->login_timer->cancel();
        }
        self->locked([&] {
            --self->connection_counts[slot(session->kind)];
            // The login count is decremented only for a session that login() counted.
            if (session->logged_in) {
                --self->login_counts[slot(session->kind)];
            }
        });
        self->log(std::string(serverName(session->kind)) + " connection " + session->peer + " closed (" +
                  (local ? "by the simulator" : logText(reason)) + ")");
        self->notifyChange();
    });
}

void Connections::onMessage(const std::shared_ptr<Session> &session, const std::string &payload)
{
    Json message;
    Envelope envelope;
    std::string why;
    if (!korvu_wire::deserialize(payload, encodingOf(*session), message)) {
        why = "unreadable message";
    } else if (!korvu_wire::parseEnvelope(message, envelope, why)) {
        why = "not a JSON-RPC message: " + why;
    } else if (envelope.kind != Envelope::Kind::Request) {
        why = "not a request";
    }
    // Any undecodable payload, malformed envelope or non-request such as a response aborts the
    // connection instead of getting an error answer.
    if (!why.empty()) {
        sim.log(std::string(serverName(session->kind)) + " peer " + session->peer + " dropped: " + why);
        session->connection->abort(why);
        return;
    }
    handleRequest(session, envelope);
}

void Connections::handleRequest(const std::shared_ptr<Session> &session, const Envelope &request)
{
    // A throttled login is checked before counting. When its timer fires it re-enters here, is
    // counted once, and can be held again if the address's delay has grown in the meantime.
    if (request.method == korvu_wire::kLogin && holdLogin(session, request)) {
        return;
    }
    std::optional<std::pair<int, std::string>> failure;
    std::chrono::milliseconds stall{0};
    sim.mutate([&] {
        // Once 4096 distinct methods are counted, methods not seen before are no longer counted,
        // while known ones keep counting.
        if (sim.call_counts.size() < kMaxCountedMethods || sim.call_counts.count(request.method)) {
            ++sim.call_counts[request.method];
        }
        auto f = sim.failures.find(request.method);
        if (f != sim.failures.end()) {
            failure = f->second;
        }
        auto s = sim.stalls.find(request.method);
        if (s != sim.stalls.end()) {
            stall = s->second;
        }
    });

    // An injected failure wins over everything, including login and ping. Requests on sessions
    // that are not logged in fall through to route(), which refuses them.
    if (!failure && session->logged_in && handOverToPrograms(session, request, stall)) {
        return;
    }
    Json response;
    // Failures and errors are also delayed by an injected stall, exactly like results.
    if (failure) {
        response = korvu_wire::makeError(request.id, failure->first, failure->second);
    } else {
        try {
            response = korvu_wire::makeResult(request.id, route(session, request));
        } catch (const RpcError &e) {
            response = korvu_wire::makeError(request.id, e.code, e.what());
        } catch (const korvu_wire::WireError &e) {
            // Wire errors mean bad parameters; any other exception becomes an internal error.
            response = korvu_wire::makeError(request.id, korvu_wire::kErrInvalidParams, e.what());
        } catch (const std::exception &e) {
            response = korvu_wire::makeError(request.id, korvu_wire::kErrInternal, e.what());
        }
    }
    sim.notifyChange();
    answer(session, std::move(response), stall);
}

Json Connections::route(const std::shared_ptr<Session> &session, const Envelope &request)
{
    if (request.method == korvu_wire::kLogin) {
        return login(session, request.params);
    }
    if (request.method == korvu_wire::kLogout) {
        logout(session);
        return true;
    }
    if (request.method == korvu_wire::kPing) {
        // Login, logout and ping are the only methods a session that is not logged in may call.
        return true;  // liveness: answered before login too
    }
    if (!session->logged_in) {
        throw RpcError(korvu_wire::kErrNotLoggedIn, "not logged in");
    }
    switch (session->kind) {
        case ServerKind::Rpc:
            return sim.rpc.handle(request.method, request.params);
        case ServerKind::Realtime:
            return sim.realtime.handle(session, request.method, request.params);
        default:
            // The script server has no routed methods; its send-string is handled by
            // handOverToPrograms().
            throw RpcError(korvu_wire::kErrMethodNotFound, "no method " + request.method);
    }
}

bool Connections::handOverToPrograms(const std::shared_ptr<Session> &session, const Envelope &request,
                                     std::chrono::milliseconds stall)
{
    // The answer is sent later, when the program runner reports back, and still honours the stall.
    auto reply = [self = sim.shared_from_this(), session, id = request.id, stall](Json result) {
        self->connections.answer(session, korvu_wire::makeResult(id, std::move(result)), stall);
        self->notifyChange();
    };
    if (session->kind == ServerKind::Rpc) {
        const auto command = program::programCommandOf(request.method);
        // Only program commands go to the runner; other RPC methods return false and are routed
        // normally.
        if (!command) {
            return false;
        }
        sim.script.programCommandLater(*command, [reply](int code) { reply(code); });
        return true;
    }
    if (session->kind != ServerKind::Script || request.method != korvu_wire::kSendString) {
        return false;
    }
    std::string text;
    try {
        text = sim.script.receive(request.params);
    } catch (const RpcError &e) {
        answer(session, korvu_wire::makeError(request.id, e.code, e.what()), stall);
        return true;
    } catch (const korvu_wire::WireError &e) {
        answer(session, korvu_wire::makeError(request.id, korvu_wire::kErrInvalidParams, e.what()), stall);
        return true;
    }
    // The answer is 0 whatever the runner reports.
    sim.script.runProgramLater(std::move(text), [reply](bool) { reply(0); });
    return true;
}

void Connections::answer(const std::shared_ptr<Session> &session, Json response,
                         std::chrono::milliseconds stall)
{
    if (stall.count() <= 0) {
        send(session, response);
        return;
    }
    // The timer is kept in stall_timers so that close() can cancel it, and held_answers counts it
    // for heldAnswers().
    auto timer = std::make_shared<asio::steady_timer>(sim.io, stall);
    stall_timers.insert(timer);
    ++held_answers;
    timer->async_wait([self = sim.shared_from_this(), session, response, timer](std::error_code ec) {
        self->connections.stall_timers.erase(timer);
        --self->connections.held_answers;
        // A cancelled timer drops the answer.
        if (!ec) {
            self->connections.send(session, response);
        }
    });
}

Json Connections::login(const std::shared_ptr<Session> &session, const Json &params)
{
    // The parameters must be exactly [user, password]; anything else is refused before any
    // throttling count.
    if (!params.is_array() || params.size() != 2) {
        throw RpcError(korvu_wire::kErrInvalidParams, "login takes a user name and a password");
    }
    std::string user = korvu_wire::asString(params[0]);
    std::string password = korvu_wire::asString(params[1]);
    const bool wrong = user != sim.options.user || password != sim.options.password;
    bool accepted = sim.locked([&] {
        // refuse_logins refuses even correct credentials, but countLogin still treats those as
        // correct, so they clear the throttle.
        bool ok = !sim.refuse_logins && !wrong;
        // A repeated login on a logged-in session does not raise the count a second time.
        if (ok && !session->logged_in) {
            ++sim.login_counts[slot(session->kind)];
        }
        return ok;
    });
    sim.log(std::string(serverName(session->kind)) + " login of \"" + logText(user) + "\" from " +
            session->peer + (accepted ? " accepted" : " refused"));
    countLogin(*session, wrong);
    if (!accepted) {
        // Whoever fails to log in is not logged in, whatever the connection did before.
        logout(session);
        throw RpcError(korvu_wire::kErrLoginRejected, "login refused");
    }
    session->logged_in = true;
    // The login timer always exists, because admit() armed it.
    session->login_timer->cancel();
    session->connection->setMaxIncomingFrame(korvu_wire::kMaxFrameSize);
    sim.scenario.start();
    return true;
}

void Connections::logout(const std::shared_ptr<Session> &session)
{
    if (!session->logged_in) {
        return;
    }
    // This brings back the state of a fresh connection: the small frame limit and a new login
    // deadline.
    session->logged_in = false;
    session->connection->setMaxIncomingFrame(kLoginFrameLimit);
    armLoginDeadline(session);
    sim.locked([&] { --sim.login_counts[slot(session->kind)]; });
}

bool Connections::holdLogin(const std::shared_ptr<Session> &session, const Envelope &request)
{
    const auto due = loginDue(*session);
    if (due <= SteadyClock::now()) {
        return false;
    }
    // Only one login per session waits at a time; a second one is refused without checking its
    // credentials.
    if (session->login_held) {
        send(session, korvu_wire::makeError(request.id, korvu_wire::kErrLoginRejected,
                                            "login refused: another login waits for its answer"));
        return true;
    }
    session->login_held = true;
    auto timer = std::make_shared<asio::steady_timer>(sim.io, due);
    stall_timers.insert(timer);
    // The timer replays the whole request through handleRequest, which works out the due time
    // again. A closed or vanished session drops the request.
    timer->async_wait([self = sim.shared_from_this(), weak = std::weak_ptr<Session>(session), request,
                       timer](std::error_code ec) {
        self->connections.stall_timers.erase(timer);
        auto s = weak.lock();
        if (ec || !s || !s->connection->isOpen()) {
            return;
        }
        s->login_held = false;
        self->connections.handleRequest(s, request);
    });
    return true;
}

SteadyClock::time_point Connections::loginDue(const Session &session) const
{
    auto due = session.next_login;
    // Throttling is keyed by server and address, so one address is throttled separately on each of
    // the three servers. The later of the session's due time and the address's due time applies.
    auto peer = peer_logins.find({slot(session.kind), session.address});
    if (peer != peer_logins.end()) {
        due = std::max(due, peer->second.next);
    }
    return due;
}

void Connections::countLogin(Session &session, bool wrong)
{
    const std::pair<size_t, std::string> key{slot(session.kind), session.address};
    // A correct login clears the session's record and the address's record.
    if (!wrong) {
        session.login_failures = 0;
        session.next_login = {};
        peer_logins.erase(key);
        return;
    }
    // When 1024 addresses are already tracked and this one is new, the first key in the map makes
    // room.
    if (peer_logins.size() >= kMaxTrackedPeers && peer_logins.count(key) == 0) {
        peer_logins.erase(peer_logins.begin());
    }
    PeerLogins &peer = peer_logins[key];
    const auto now = SteadyClock::now();
    ++session.login_failures;
    ++peer.failures;
    // For example, a session's fourth wrong login sets next_login to now + 200 ms. The address's
    // delay grows separately, from failures on all connections from that address.
    session.next_login = now + loginDelay(session.login_failures);
    peer.next = now + loginDelay(peer.failures);
}

}  // namespace temla::korvu_sim
