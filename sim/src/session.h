#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_state.h"
#include "frame_schedule.h"
#include "korvu_protocol/types.h"
#include "korvu_sim/scenario.h"
#include "korvu_wire/framed_connection.h"
#include "message_queue.h"

namespace temla::korvu_sim
{

using SteadyClock = std::chrono::steady_clock;

inline constexpr size_t kServerCount = 3;

inline size_t slot(ServerKind kind)
{
    return static_cast<size_t>(kind);
}

const char *serverName(ServerKind kind);

// A realtime channel a peer opened with setTopic.
struct Channel {
    int id = 0;
    std::vector<std::string> topics;
    // One per topic, resolved when the channel opens; empty for "R1_message".
    std::vector<TopicReader> readers;
    bool carries_messages = false;
    bool messages_only = false;
    MessageQueue pending;
    std::unique_ptr<asio::steady_timer> timer;
    std::optional<FrameSchedule> schedule;
};

// One peer connection of any of the three servers; only the io thread touches it.
struct Session {
    ServerKind kind = ServerKind::Rpc;
    std::shared_ptr<korvu_wire::FramedConnection> connection;
    std::string peer;     // address and port
    std::string address;  // the peer's address alone
    bool logged_in = false;
    std::map<int, Channel> channels;  // realtime only
    // Closes the connection when it has not logged in by the deadline.
    std::unique_ptr<asio::steady_timer> login_timer;
    // Wrong logins since the last accepted one, the earliest time the next may be answered, and
    // whether one waits for that time now.
    int login_failures = 0;
    SteadyClock::time_point next_login{};
    bool login_held = false;
};

}  // namespace temla::korvu_sim
