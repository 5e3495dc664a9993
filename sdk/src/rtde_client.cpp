/*
 * Implements the realtime data client. RtdeCore gives each new Session a Channels object as its
 * state, holding the value types of each topic channel, at most one subscriber per channel and
 * pools of reusable InputParser frames. setTopic() stores a channel's types from the server's
 * reply, and subscribe() attaches a callback to a channel that already has types. Incoming frames
 * are decoded either straight from the payload or from a frame notification's JSON, then passed to
 * session.deliverFrame(). The on_frame hook later runs the subscriber on the frame and returns it
 * to the pool, and a new connect() starts with empty channels.
 */
#include "korvu_sdk/rtde_client.h"

#include <map>
#include <mutex>

#include "client_core.h"
#include "korvu_wire/frame_reader.h"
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
namespace wire = korvu_wire;

// Topics and subscriptions of one realtime connection; they end with it.
struct Channels {
    std::mutex mutex;
    // Channel number to the value types the server assigned in its setTopic reply, in frame order.
    std::map<int, std::vector<InputParser::Type>> types;
    // Held through shared_ptr so a delivery can copy the callback out and run it after the mutex
    // is released, while subscribe() replaces or erases the entry.
    std::map<int, std::shared_ptr<SubscribeCallback>> subscribers;

    // Delivered frames kept per channel for the next frames of that channel, so that each is refilled
    // in place by values of the same layout. There are as many as were ever queued at once; the list
    // has room for all of them from the moment each is made, so that giving one back never allocates.
    struct SpareFrames {
        std::vector<std::unique_ptr<InputParser>> frames;
        // Frames created for this channel so far, whether they are spare or currently out.
        std::size_t made = 0;
    };
    // A separate mutex is needed because takeFrame() is called from onFramePayload() while mutex
    // is already held, and std::mutex is not recursive.
    std::mutex spare_mutex;
    std::map<int, SpareFrames> spare_frames;

    // Only topics and subscribers are dropped; pooled frames stay.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        types.clear();
        subscribers.clear();
    }

    std::unique_ptr<InputParser> takeFrame(int channel)
    {
        std::lock_guard<std::mutex> lock(spare_mutex);
        // operator[] creates an empty pool the first time a channel is seen.
        auto &spare = spare_frames[channel];
        if (spare.frames.empty()) {
            // Example: the first take makes made 1, so capacity 0 grows to 2. A second take while
            // the first frame is out makes 2 and needs no growth. A third makes 3, so capacity
            // grows to 6.
            if (spare.frames.capacity() < ++spare.made) {
                spare.frames.reserve(2 * spare.made);
            }
            return std::make_unique<InputParser>();
        }
        auto frame = std::move(spare.frames.back());
        spare.frames.pop_back();
        return frame;
    }

    void giveBack(int channel, std::unique_ptr<InputParser> &frame)
    {
        std::lock_guard<std::mutex> lock(spare_mutex);
        // Leaves the caller's pointer null. Capacity was reserved for every frame made, so this
        // push_back does not reallocate.
        spare_frames[channel].frames.push_back(std::move(frame));
    }
};

namespace
{

std::vector<InputParser::Type> asTypes(const Json &value)
{
    std::vector<InputParser::Type> types;
    // Throws WireError on the first code that is not a value type, so a partly valid list is never
    // returned.
    for (const auto code : wire::asIntVector(value)) {
        if (!wire::isValueType(code)) {
            throw wire::WireError("unknown value type " + std::to_string(code));
        }
        types.push_back(static_cast<InputParser::Type>(code));
    }
    return types;
}

const Json &member(const Json &object, const char *name)
{
    // Throws for a value that is not an object as well as for a missing member.
    if (!object.is_object() || !object.contains(name)) {
        throw wire::WireError(std::string("missing member \"") + name + "\"");
    }
    return object.at(name);
}

void deliverToSubscriber(const std::shared_ptr<Channels> &channels, int channel, InputParser &parser,
                         Handlers &handlers)
{
    std::shared_ptr<SubscribeCallback> callback;
    {
        // The callback is copied under the lock and called without it, so a subscriber may call
        // subscribe() without deadlocking.
        std::lock_guard<std::mutex> lock(channels->mutex);
        const auto it = channels->subscribers.find(channel);
        if (it == channels->subscribers.end()) {
            return;
        }
        callback = it->second;
    }
    try {
        (*callback)(parser);
    } catch (const std::exception &e) {
        KORVU_LOG(handlers, kLogError,
                  "RTDE subscriber of channel " + std::to_string(channel) + " threw: " + e.what());
    } catch (...) {
        KORVU_LOG(handlers, kLogError, "RTDE subscriber of channel " + std::to_string(channel) + " threw");
    }
}

// Decodes a frame on the I/O thread, so a malformed one closes the connection before any of it
// reaches a subscriber.
void onFrame(const std::shared_ptr<Channels> &channels, Session &session, Json &params)
{
    // Throws WireError when the member is missing or not a 32-bit integer, which fails the
    // connection.
    const int channel = wire::asInt32(member(params, "channel"));
    const Json &values = member(params, "values");
    if (!values.is_array()) {
        throw wire::WireError("frame values are not an array");
    }
    std::vector<InputParser::Type> types;
    {
        std::lock_guard<std::mutex> lock(channels->mutex);
        const auto it = channels->types.find(channel);
        // A channel without types is not an error; the frame is logged and dropped.
        if (it == channels->types.end()) {
            KORVU_LOG(*session.handlers(), kLogDebug,
                      "RTDE frame for channel " + std::to_string(channel) + " without a topic ignored");
            return;
        }
        // Copied so that decoding runs without holding mutex.
        types = it->second;
    }
    // Example: a topic of 3 types and a frame of 2 values throws WireError.
    if (values.size() != types.size()) {
        throw wire::WireError("frame of channel " + std::to_string(channel) + " holds " +
                              std::to_string(values.size()) + " values, its topic " +
                              std::to_string(types.size()));
    }
    // Reuses a frame this channel gave back when one is spare, and clears its old values before
    // refilling them in place.
    auto frame = channels->takeFrame(channel);
    auto &decoded = frame->refill();
    decoded.clear();
    for (std::size_t i = 0; i < types.size(); ++i) {
        decoded.push_back(wire::decodeValue(values[i], types[i]));
    }
    // Ownership of the frame passes to the session, which gives it back to the on_frame hook.
    session.deliverFrame(channel, std::move(frame));
}

// A frame read from the payload without a tree. False (nothing read, nothing delivered) for any
// other message and for a frame that does not read; the general path then handles it as before,
// logging a frame without a topic and failing the connection on a malformed one.
bool onFramePayload(const std::shared_ptr<Channels> &channels, Session &session, const std::string &payload)
{
    wire::FrameHeader header;
    std::unique_ptr<InputParser> frame;
    try {
        // Held while readFrame() runs, so the types pointer given through FrameStorage stays valid
        // for the whole read.
        std::lock_guard<std::mutex> lock(channels->mutex);
        const auto storage = [&](int channel) {
            const auto types = channels->types.find(channel);
            if (types == channels->types.end()) {
                return wire::FrameStorage{};
            }
            frame = channels->takeFrame(channel);
            return wire::FrameStorage{&types->second, &frame->refill()};
        };
        if (!wire::readFrame(payload, header, storage)) {
            return false;
        }
    } catch (const std::exception &) {
        return false;
    }
    // header.channel was filled in by readFrame().
    session.deliverFrame(header.channel, std::move(frame));
    return true;
}

}  // namespace

class RtdeCore : public ClientCore
{
public:
    // The realtime client speaks MsgPack.
    RtdeCore() : ClientCore("RTDE", korvu_wire::Encoding::MsgPack) {}
    ~RtdeCore() override { disconnect(); }

    // The current session and its channels, or nulls when not connected.
    std::pair<std::shared_ptr<Session>, std::shared_ptr<Channels>> current() const
    {
        auto active = session();
        if (!active || !active->isOpen()) {
            return {};
        }
        // The cast is sound because makeHooks() sets every session's state to a Channels object.
        return {active, std::static_pointer_cast<Channels>(active->state())};
    }

protected:
    Session::Hooks makeHooks() override
    {
        // A new Channels for each session, so no topic or subscriber carries over to the next
        // connect().
        auto channels = std::make_shared<Channels>();
        Session::Hooks hooks;
        hooks.state = channels;
        // Drops topics and subscribers when the connection is lost.
        hooks.on_lost = [channels] { channels->clear(); };
        hooks.on_payload = [channels](Session &session, const std::string &payload) {
            return onFramePayload(channels, session, payload);
        };
        hooks.on_frame = [channels](Session &session, int channel, std::unique_ptr<InputParser> &frame) {
            deliverToSubscriber(channels, channel, *frame, *session.handlers());
            // Returned to the same channel's pool right after the subscriber, so the next frame of
            // that channel can reuse it.
            channels->giveBack(channel, frame);
        };
        hooks.on_notification = [channels](Session &session, const std::string &method, Json &params) {
            // Only frame notifications are decoded; any other method is logged and ignored.
            if (method == wire::kFrameNotification) {
                onFrame(channels, session, params);
            } else {
                KORVU_LOG(*session.handlers(), kLogDebug, "RTDE ignored notification " + method);
            }
        };
        return hooks;
    }
};

}  // namespace detail

// The mode argument is ignored.
RtdeClient::RtdeClient(int /*mode*/) : core(std::make_shared<detail::RtdeCore>()) {}
RtdeClient::~RtdeClient()
{
    // Calls RtdeClient::disconnect() rather than only the core's, so the channels are cleared too.
    disconnect();
}

int RtdeClient::connect(const std::string &ip, int port)
{
    return core->connect(ip, port);
}
int RtdeClient::login(const std::string &user, const std::string &password)
{
    return core->login(user, password);
}
int RtdeClient::logout()
{
    return core->logout();
}
int RtdeClient::logout(int timeout_ms)
{
    return core->logout(timeout_ms);
}
int RtdeClient::disconnect()
{
    // Taken before disconnecting, because current() returns nulls once the session is closed.
    const auto channels = core->current().second;
    const int result = core->disconnect();
    // Subscribers may hold their owners; release them now, not when the last frame task is gone.
    if (channels) {
        channels->clear();
    }
    return result;
}
bool RtdeClient::hasConnected() const
{
    return core->hasConnected();
}
bool RtdeClient::hasLogined() const
{
    return core->hasLogined();
}
void RtdeClient::setLogHandler(LogHandler handler)
{
    core->setLogHandler(std::move(handler));
}
void RtdeClient::setEventHandler(EventHandler handler)
{
    core->setEventHandler(std::move(handler));
}
int RtdeClient::setRequestTimeout(int timeout_ms)
{
    core->setRequestTimeout(timeout_ms);
    return 0;
}

int RtdeClient::requestTimeout() const
{
    return core->requestTimeout();
}

int RtdeClient::setLivenessTimeout(int timeout_ms)
{
    core->setLivenessTimeout(timeout_ms);
    return 0;
}

int RtdeClient::setConnectTimeout(int timeout_ms)
{
    core->setConnectTimeout(timeout_ms);
    return 0;
}

std::map<std::string, int> RtdeClient::getOutputMaps()
{
    try {
        // Goes through call(), so it needs a logged-in connection.
        const auto result = core->call(korvu_wire::kGetOutputMaps, korvu_wire::Json::array());
        try {
            return korvu_wire::asOutputMap(result);
        } catch (const std::exception &e) {
            // A reply that is not an output map fails the connection, and the function then
            // returns an empty map.
            core->failConnection(std::string("ill-typed output map: ") + e.what());
        }
    } catch (const common_interface::KorvuException &e) {
        KORVU_LOG(core->handlers(), kLogWarning, std::string("RTDE getOutputMaps failed: ") + e.what());
    }
    // An empty map means either a failure or a server with no outputs.
    return {};
}

int RtdeClient::setTopic(bool to_server, const std::vector<std::string> &names, double frequency, int channel)
{
    namespace error_code = common_interface::error_code;
    if (to_server) {
        KORVU_LOG(core->handlers(), kLogWarning, "RTDE setTopic: inputs to the server are not supported");
        // Only outputs from the server are supported, so the request is refused without contacting
        // it.
        return kTopicRejected;
    }
    const auto active = core->current();
    // Needs a logged-in session; otherwise the result is kTopicNotConnected.
    if (!active.first || !active.first->isLoggedIn()) {
        return kTopicNotConnected;
    }
    const auto channels = active.second;
    const auto count = names.size();
    // Stored on the I/O thread together with the reply, so that no frame of the new channel can
    // arrive before its types are known.
    auto record = [channels, count](const korvu_wire::Json &result) {
        const int assigned = korvu_wire::asInt32(detail::member(result, "channel"));
        auto types = detail::asTypes(detail::member(result, "types"));
        // Example: 3 names with a reply listing 2 types throws, which makes the request fail with
        // kProtocol.
        if (assigned < 0 || types.size() != count) {
            throw korvu_wire::WireError("setTopic reply does not match the request");
        }
        std::lock_guard<std::mutex> lock(channels->mutex);
        channels->types[assigned] = std::move(types);
    };
    try {
        const auto result = active.first->request(korvu_wire::kSetTopic,
                                                  korvu_wire::Json::array({false, names, frequency, channel}),
                                                  core->requestTimeout(), record);
        // The channel the server assigned, which may differ from the requested one; record has
        // already checked it.
        return korvu_wire::asInt32(result.at("channel"));
    } catch (const common_interface::KorvuException &e) {
        KORVU_LOG(core->handlers(), kLogWarning, std::string("RTDE setTopic failed: ") + e.what());
        // Codes map the same way as in login(): no usable answer gives kTopicNoAnswer and any
        // other code gives kTopicRejected.
        switch (e.code()) {
            case error_code::kNotConnected:
            case error_code::kNotLoggedIn:
                return kTopicNotConnected;
            case error_code::kTimeout:
            case error_code::kConnectionLost:
            case error_code::kProtocol:
                return kTopicNoAnswer;
            default:
                return kTopicRejected;
        }
    }
}

int RtdeClient::subscribe(int channel, SubscribeCallback callback)
{
    const auto active = core->current();
    // Needs only an open session, not a login.
    if (!active.first) {
        return kSubscribeNotConnected;
    }
    // Held across the check and the update, so a channel's topic cannot be cleared between them.
    std::lock_guard<std::mutex> lock(active.second->mutex);
    if (active.second->types.count(channel) == 0) {
        return kSubscribeNoTopic;
    }
    // An empty callback removes the channel's subscriber.
    if (callback) {
        active.second->subscribers[channel] = std::make_shared<SubscribeCallback>(std::move(callback));
    } else {
        active.second->subscribers.erase(channel);
    }
    return 0;
}

}  // namespace korvu_sdk
}  // namespace temla
