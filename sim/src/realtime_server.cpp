/*
 * Serves the realtime channel protocol: it answers getOutputMaps and setTopic, and gives each
 * opened channel a steady timer that sends frames at the requested frequency. Before each frame
 * the model is advanced, and messages it raised move from the model outbox into the queues of
 * channels carrying kMessageTopic. When no such channel exists, messages wait in backlog until the
 * next message channel opens. A separate clock timer advances the model between frames, and step()
 * advances it by a fixed amount in manual mode. Timer callbacks keep the simulator alive through
 * shared_from_this and hold sessions only weakly.
 */
#include "realtime_server.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "korvu_wire/frame_writer.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "program/program_messages.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{
namespace
{

using common_interface::RobotMsg;
using korvu_wire::Json;

// The model clock period; it is independent of every channel's frame rate.
constexpr std::chrono::milliseconds kClockTick{10};

}  // namespace

// Only two methods are served; any other name raises method-not-found.
Json RealtimeServer::handle(const std::shared_ptr<Session> &session, const std::string &method,
                            const Json &params)
{
    if (method == korvu_wire::kGetOutputMaps) {
        return sim.locked([&] {
            Json maps = Json::object();
            for (const auto &[name, type] : outputMaps(sim.state)) {
                maps[name] = type;
            }
            return maps;
        });
    }
    if (method == korvu_wire::kSetTopic) {
        return setTopic(session, params);
    }
    throw RpcError(korvu_wire::kErrMethodNotFound, "no method " + method);
}

// Cancelling makes pending waits complete with an error code, so their handlers return without
// arming another tick.
void RealtimeServer::closeChannels(Session &session)
{
    for (auto &entry : session.channels) {
        entry.second.timer->cancel();
    }
    session.channels.clear();
}

// Every name is checked under the lock before a channel is allocated, so an unknown output leaves
// the session unchanged. The frequency test is written as !(>=) so that a NaN frequency also
// fails.
Json RealtimeServer::setTopic(const std::shared_ptr<Session> &session, const Json &params)
{
    if (!params.is_array() || params.size() != 4) {
        throw RpcError(korvu_wire::kErrInvalidParams, "setTopic takes to_server, names, frequency, channel");
    }
    if (korvu_wire::asBool(params[0])) {
        throw RpcError(korvu_wire::kErrInvalidParams, "inputs to the server are not supported");
    }
    std::vector<std::string> names = korvu_wire::asStringVector(params[1]);
    double frequency = korvu_wire::asDouble(params[2]);
    int wanted = korvu_wire::asInt32(params[3]);
    if (!(frequency >= korvu_wire::kMinFrequency) || frequency > korvu_wire::kMaxFrequency) {
        throw RpcError(korvu_wire::kErrInvalidParams, "frequency out of range");
    }
    Json types = sim.locked([&] {
        Json found = Json::array();
        auto offered = outputMaps(sim.state);
        for (const auto &name : names) {
            auto it = offered.find(name);
            if (it == offered.end()) {
                throw RpcError(korvu_wire::kErrUnknownOutput, "output " + name + " is not offered");
            }
            found.push_back(it->second);
        }
        return found;
    });
    // The requested id is used if it is in range and free; otherwise the lowest free id is used.
    // For example, with 0 and 2 open and 2 requested, the loop gives 1.
    int id = -1;
    if (wanted >= 0 && wanted < korvu_wire::kMaxChannels && session->channels.count(wanted) == 0) {
        id = wanted;
    }
    for (int c = 0; c < korvu_wire::kMaxChannels && id < 0; ++c) {
        if (session->channels.count(c) == 0) {
            id = c;
        }
    }
    if (id < 0) {
        throw RpcError(korvu_wire::kErrNoFreeChannel, "no free channel");
    }

    Channel &channel = session->channels[id];
    channel.id = id;
    channel.topics = names;
    channel.readers = sim.locked([&] {
        std::vector<TopicReader> readers;
        for (const auto &name : names) {
            // The message topic gets an empty reader; sendSample fills that slot with a batch of
            // pending messages instead.
            readers.push_back(name == kMessageTopic ? TopicReader() : topicReader(sim.state, name));
        }
        return readers;
    });
    channel.carries_messages = std::find(names.begin(), names.end(), kMessageTopic) != names.end();
    channel.messages_only = channel.carries_messages && std::all_of(names.begin(), names.end(), [](auto &n) {
                                return n == kMessageTopic;
                            });
    // Only the first message channel opened after messages piled up takes the backlog; later ones
    // start empty.
    if (channel.carries_messages) {
        channel.pending = std::exchange(backlog, {});
    }
    // The first frame goes out as soon as the answer has, not a period later.
    channel.schedule.emplace(SteadyClock::now(), frequency);
    channel.timer = std::make_unique<asio::steady_timer>(sim.io, channel.schedule->first());
    scheduleTick(session, id);
    return Json{{"channel", id}, {"types", types}};
}

// Each tick looks up the session and channel again, so closing either ends the chain. While the
// simulator is paused or manual, no frames go out but the timer keeps to its schedule.
void RealtimeServer::scheduleTick(const std::weak_ptr<Session> &weak, int channel_id)
{
    auto session = weak.lock();
    if (!session) {
        return;
    }
    auto it = session->channels.find(channel_id);
    if (it == session->channels.end()) {
        return;
    }
    it->second.timer->async_wait([self = sim.shared_from_this(), weak, channel_id](std::error_code ec) {
        if (ec) {
            return;
        }
        auto s = weak.lock();
        if (!s) {
            return;
        }
        auto channel = s->channels.find(channel_id);
        if (channel == s->channels.end()) {
            return;
        }
        RealtimeServer &server = self->realtime;
        if (self->locked([&] { return !self->paused && !self->manual; })) {
            server.sendFrame(*s, channel->second);
        }
        channel->second.timer->expires_at(channel->second.schedule->next(SteadyClock::now()));
        server.scheduleTick(weak, channel_id);
    });
}

// A channel without messages first drains the message channels of its session, so the state sample
// cannot overtake them. A message channel carries its own batch in the sample.
bool RealtimeServer::sendFrame(Session &session, Channel &channel)
{
    advanceModel();
    if (!channel.carries_messages) {
        sendPendingMessages(session);
    }
    return sendSample(session, channel);
}

// Sends frames on each message channel of the session until its queue is empty.
void RealtimeServer::sendPendingMessages(Session &session)
{
    for (auto &entry : session.channels) {
        // Each frame takes at least one message off the queue.
        while (entry.second.carries_messages && !entry.second.pending.empty()) {
            sendSample(session, entry.second);
        }
    }
}

// A messages-only channel with nothing queued sends no frame and returns false. The frame is built
// under the lock, sample_round counting each one, and is sent after the lock is released.
bool RealtimeServer::sendSample(Session &session, Channel &channel)
{
    if (channel.messages_only && channel.pending.empty()) {
        return false;
    }
    if (sim.options.frame_started) {
        sim.options.frame_started(channel.id, channel.topics);
    }
    std::string frame;
    sim.locked([&] {
        ++sim.state.sample_round;
        std::vector<std::optional<korvu_protocol::Value>> values;
        values.reserve(channel.readers.size());
        for (const auto &read : channel.readers) {
            values.push_back(read ? read(sim.state) : korvu_protocol::Value(channel.pending.takeBatch()));
        }
        korvu_wire::writeFrame(frame, channel.id, values);
        ++sim.frames_sent;
    });
    session.connection->send(std::move(frame));
    sim.notifyChange();
    return true;
}

// A message counts as delivered if any channel in any session carries messages; it is pushed once
// onto each such channel.
void RealtimeServer::distribute(const RobotMsg &message)
{
    bool delivered = false;
    for (const auto &session : sim.sessions) {
        for (auto &entry : session->channels) {
            if (entry.second.carries_messages) {
                entry.second.pending.push(message);
                delivered = true;
            }
        }
    }
    if (!delivered) {
        backlog.push(message);
    }
}

void RealtimeServer::advanceModel()
{
    advanceState();
    flushOutbox();
}

// In manual mode the model is moved only by step(). Otherwise it advances by the wall time since
// the last advance.
void RealtimeServer::advanceState()
{
    sim.locked([&] {
        if (sim.manual) {
            return;
        }
        auto now = SteadyClock::now();
        sim.state.advance(std::chrono::duration<double>(now - sim.last_advance).count());
        sim.last_advance = now;
    });
}

void RealtimeServer::flushOutbox()
{
    // The outbox is emptied under the lock, and the messages are distributed after it is released.
    auto messages = sim.locked([&] { return sim.state.outbox.takeAll(); });
    for (const auto &message : messages) {
        distribute(message);
    }
}

void RealtimeServer::startClock()
{
    clock_running = true;
    clock = std::make_unique<asio::steady_timer>(sim.io, kClockTick);
    scheduleClock();
}

void RealtimeServer::stopClock()
{
    // A tick already queued must not arm the next one.
    clock_running = false;
    if (clock) {
        clock->cancel();
    }
}

void RealtimeServer::scheduleClock()
{
    // The next expiry is set from the time this tick ran, so a late tick delays the following ones
    // rather than bunching them.
    clock->async_wait([self = sim.shared_from_this()](std::error_code ec) {
        RealtimeServer &server = self->realtime;
        if (ec || !server.clock_running) {
            return;
        }
        server.advanceModel();
        self->notifyChange();
        server.clock->expires_at(SteadyClock::now() + kClockTick);
        server.scheduleClock();
    });
}

// Manual mode advances by the fixed kManualStepSeconds; otherwise nothing is added here, though
// each sendFrame still advances by wall time. Frames go out on every channel even while paused.
void RealtimeServer::step()
{
    sim.locked([&] {
        if (sim.manual) {
            sim.state.advance(kManualStepSeconds);
        }
    });
    flushOutbox();
    for (const auto &session : sim.sessions) {
        for (auto &entry : session->channels) {
            sendFrame(*session, entry.second);
        }
    }
}

}  // namespace temla::korvu_sim
