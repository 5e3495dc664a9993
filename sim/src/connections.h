#pragma once

#include <array>
#include <asio.hpp>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "korvu_sim/simulator.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"
#include "session.h"

namespace temla::korvu_sim
{

// The front shared by the three servers: binding, accepting, framing, login and logout, the
// injected method faults, and routing each request to the server its connection belongs to.
// Everything but bind() runs on the io thread.
class Connections
{
public:
    explicit Connections(Simulator::Impl &sim) : sim(sim) {}

    // Throws std::system_error when the ports cannot be bound (after retrying other bases when
    // the base port is picked).
    void bind();
    void startAccepting();
    // Closes the servers, every connection and every pending stalled answer.
    void close();
    // Closes the current connections of one server or of all; the servers keep accepting.
    void drop(ServerKind kind);
    void send(const std::shared_ptr<Session> &session, const korvu_wire::Json &message);
    // Bytes of unfinished incoming frames over all connections; any thread.
    std::size_t bufferedInput() const { return input_budget->used(); }
    // Answers of stalled methods not sent yet; any thread.
    int heldAnswers() const { return held_answers.load(); }

private:
    // What the wrong logins from one address of one server have earned.
    struct PeerLogins {
        int failures = 0;
        SteadyClock::time_point next{};
    };

    void accept(ServerKind kind);
    // Takes a connection on, or closes it at once when the server holds its maximum.
    void admit(ServerKind kind, asio::ip::tcp::socket socket);
    // Out of descriptors: the reserve descriptor makes room to take the waiting connection and
    // close it, so that it does not stay ready; then the server pauses accepting for a while.
    void shed(ServerKind kind);
    void armLoginDeadline(const std::shared_ptr<Session> &session);
    // A login due later (after wrong ones) waits on a timer, or is refused unchecked when one
    // already waits; true when the request was taken care of.
    bool holdLogin(const std::shared_ptr<Session> &session, const korvu_wire::Envelope &request);
    SteadyClock::time_point loginDue(const Session &session) const;
    void countLogin(Session &session, bool wrong);
    void onMessage(const std::shared_ptr<Session> &session, const std::string &payload);
    void onClosed(const std::shared_ptr<Session> &session, const std::string &reason, bool local);
    void handleRequest(const std::shared_ptr<Session> &session, const korvu_wire::Envelope &request);
    // Program commands (RPC) and scripts (script server) go to the program thread and are
    // answered when it is done; true when the request was one of them.
    bool handOverToPrograms(const std::shared_ptr<Session> &session, const korvu_wire::Envelope &request,
                            std::chrono::milliseconds stall);
    korvu_wire::Json route(const std::shared_ptr<Session> &session, const korvu_wire::Envelope &request);
    korvu_wire::Json login(const std::shared_ptr<Session> &session, const korvu_wire::Json &params);
    void logout(const std::shared_ptr<Session> &session);
    void answer(const std::shared_ptr<Session> &session, korvu_wire::Json response,
                std::chrono::milliseconds stall);

    Simulator::Impl &sim;
    std::array<std::unique_ptr<asio::ip::tcp::acceptor>, kServerCount> acceptors;
    std::set<std::shared_ptr<asio::steady_timer>> stall_timers;
    std::array<std::unique_ptr<asio::steady_timer>, kServerCount> backoff_timers;
    int reserve_descriptor = -1;
    std::map<std::pair<size_t, std::string>, PeerLogins> peer_logins;
    std::atomic<int> held_answers{0};
    // Many peers announcing large frames must not hold the simulator's memory between them.
    const std::shared_ptr<korvu_wire::InputBudget> input_budget =
        std::make_shared<korvu_wire::InputBudget>(kMaxBufferedInput);
};

}  // namespace temla::korvu_sim
