/*
 * Runs the network latency rigs: a simulator streaming to a RobotProxy, and a bare loopback TCP
 * pair sending the same bytes. Both record timestamps in a FrameLog, where the sender's side calls
 * sent and the receiver's callback calls received. Each run restarts the log, streams, then reads
 * the counts; latenciesUs pairs sends and receipts by index. percentile and runBound turn the logs
 * into counters and wait limits. ProxyRig reads the proxy's own state channel's topics from the
 * first frame the simulator starts, then opens a second channel with those topics, whose frames
 * alone are counted.
 */
#include "net_rig.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>

#include <asio.hpp>

#include "korvu_sdk/input_parser.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "robot_proxy/realtime_robot_state.h"
#include "state/realtime_robot_state_p.h"

namespace net_bench
{
namespace
{

using temla::korvu_sdk::InputParser;
using Type = InputParser::Type;

// How long openMeasuredChannel waits for the simulator to start its first state-channel frame
// before throwing.
constexpr auto kTopicsTimeout = std::chrono::seconds(5);
// Long enough for the frames already on their way when streaming pauses to arrive.
constexpr auto kSettle = std::chrono::milliseconds(20);
// Matches the four big-endian bytes that framed writes before each payload.
constexpr std::size_t kLengthPrefix = 4;

InputParser::Value popValue(InputParser &parser, Type type)
{
    switch (type) {
        case Type::Bool:
            return parser.popBool();
        case Type::Int32:
            return parser.popInt32();
        case Type::Int64:
            return parser.popInt64();
        case Type::Double:
            return parser.popDouble();
        case Type::VectorDouble:
            return parser.popVectorDouble();
        case Type::VectorInt:
            return parser.popVectorInt();
        case Type::VectorJointStateType:
            return parser.popVectorJointStateType();
        case Type::RobotModeType:
            return parser.popRobotModeType();
        case Type::SafetyModeType:
            return parser.popSafetyModeType();
        case Type::RuntimeState:
            return parser.popRuntimeState();
        case Type::Payload:
            return parser.popPayload();
        case Type::GripperStatusVector:
            return parser.popGripperStatusVector();
        case Type::RobotMsgVector:
            return parser.popRobotMsgVector();
    }
    // Reached for a Type value outside the cases above, so the frame is not silently short of a
    // value.
    throw std::invalid_argument("unknown value type");
}

std::string framed(const std::string &payload)
{
    // Big-endian 32-bit length; for a 300-byte payload the prefix is 00 00 01 2C.
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                      static_cast<char>(size >> 8), static_cast<char>(size)};
    return bytes + payload;
}

// The frame the simulator would send with these values on channel.
std::string encodeFrame(int channel, const std::vector<InputParser::Value> &values)
{
    temla::korvu_wire::Json encoded = temla::korvu_wire::Json::array();
    for (const auto &value : values) {
        encoded.push_back(temla::korvu_wire::encodeValue(value));
    }
    // A notification carrying channel and values, serialized as MsgPack and length-prefixed.
    const auto frame = temla::korvu_wire::makeNotification(
        temla::korvu_wire::kFrameNotification,
        temla::korvu_wire::Json{{"channel", channel}, {"values", encoded}});
    return framed(temla::korvu_wire::serialize(frame, temla::korvu_wire::Encoding::MsgPack));
}

bool isStateChannel(const std::vector<std::string> &topics)
{
    // A topic list containing the first robot's joint positions is taken to be the state channel.
    return std::find(topics.begin(), topics.end(), "R1_actual_q") != topics.end();
}

std::vector<bool> encoderTopicsListed(const std::vector<std::string> &topics, int robots)
{
    // One flag per robot, in robot order; with robots = 2 it checks R1_enc_tick_count and
    // R2_enc_tick_count.
    std::vector<bool> listed;
    for (int robot = 1; robot <= robots; ++robot) {
        const std::string name = "R" + std::to_string(robot) + "_enc_tick_count";
        listed.push_back(std::find(topics.begin(), topics.end(), name) != topics.end());
    }
    return listed;
}

}  // namespace

double percentile(std::vector<double> samples, double share)
{
    // Takes samples by value because nth_element reorders them; an empty log reports 0.
    if (samples.empty()) {
        return 0.0;
    }
    // The index is share * (n - 1) rounded down: for 100 samples and share 0.99 that is 98.01, so
    // element 98.
    const auto at = samples.begin() + static_cast<long>(share * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

Clock::duration runBound(double rate_hz, std::size_t frames)
{
    // Three times the run's nominal length plus two seconds: 1000 frames at 1 kHz may take up to 5
    // s.
    return std::chrono::seconds(2) +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(3.0 * frames / rate_hz));
}

void FrameLog::restart(int counted_channel)
{
    std::lock_guard<std::mutex> lock(mutex);
    channel = counted_channel;
    sends.clear();
    receipts.clear();
}

void FrameLog::sent(int sending_channel)
{
    // The time is taken before the lock, so waiting for the mutex does not shift the timestamp.
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    // Sends on other channels, such as the proxy's own state channel, are ignored; receipts carry
    // no channel and are all kept.
    if (sending_channel == channel) {
        sends.push_back(now);
    }
}

void FrameLog::received()
{
    const auto now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        receipts.push_back(now);
    }
    // Notified after the lock is released, so a woken waiter does not block on it straight away.
    arrived.notify_all();
}

bool FrameLog::waitReceived(std::size_t n, Clock::duration timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Returns false when the timeout passes first; run ignores this and reports the counts it has.
    return arrived.wait_for(lock, timeout, [&] { return receipts.size() >= n; });
}

std::size_t FrameLog::sentCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sends.size();
}

std::size_t FrameLog::receivedCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return receipts.size();
}

std::vector<double> FrameLog::latenciesUs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<double> latencies;
    // The i-th receipt is paired with the i-th send; surplus entries on either side are dropped.
    for (std::size_t i = 0; i < std::min(sends.size(), receipts.size()); ++i) {
        latencies.push_back(std::chrono::duration<double, std::micro>(receipts[i] - sends[i]).count());
    }
    return latencies;
}

double FrameLog::sendRateHz() const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (sends.size() < 2) {
        return 0.0;
    }
    // Intervals over span: 1001 sends spread over one second give 1000 Hz.
    return static_cast<double>(sends.size() - 1) /
           std::chrono::duration<double>(sends.back() - sends.front()).count();
}

ProxyRig::ProxyRig(int robots, double rate) : rate_hz(rate)
{
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = robots;
    // Runs on the simulator's side as each frame starts, before the values are sampled, which is
    // where latency begins.
    options.frame_started = [this](int sending_channel, const std::vector<std::string> &topics) {
        frames.sent(sending_channel);
        // Only topics from a channel other than the measured one are kept, and only the first set
        // seen.
        if (isStateChannel(topics) && sending_channel != kMeasuredChannel) {
            std::lock_guard<std::mutex> lock(topics_mutex);
            if (state_topics.empty()) {
                state_topics = topics;
                topics_seen.notify_all();
            }
        }
    };
    sim = std::make_unique<temla::korvu_sim::Simulator>(options);
    sim->start();
    proxy = std::make_unique<temla::korvu_sdk::RobotProxy>();
    proxy->getRpcClient()->setRequestTimeout(kRequestTimeoutMs);
    if (proxy->connect(QString::fromStdString(sim->host()), sim->basePort()) != 0 ||
        proxy->login("admin", "admin") != 0) {
        throw std::runtime_error("cannot log in to the simulator");
    }
    // Needs the simulator started and the proxy logged in, because it waits for the proxy's state
    // channel to stream.
    openMeasuredChannel();
}

ProxyRig::~ProxyRig() = default;

void ProxyRig::openMeasuredChannel()
{
    std::vector<std::string> topics;
    {
        std::unique_lock<std::mutex> lock(topics_mutex);
        if (!topics_seen.wait_for(lock, kTopicsTimeout, [&] { return !state_topics.empty(); })) {
            throw std::runtime_error("the proxy's state channel sent no frame");
        }
        topics = state_topics;
    }
    const auto rtde = proxy->getRtdeClient();
    // setTopic returns the opened channel, or a negative value on failure.
    channel = rtde->setTopic(false, topics, rate_hz, kMeasuredChannel);
    if (channel < 0) {
        throw std::runtime_error("no measured channel");
    }
    const auto cache = proxy->getRealTimeState();
    const int robot_count = static_cast<int>(sim->robotNames().size());
    // The cache's state handler runs before received, so a frame's latency includes the cache
    // taking it.
    rtde->subscribe(channel, [this, cache, robot_count,
                              listed = encoderTopicsListed(topics, robot_count)](InputParser &parser) {
        temla::korvu_sdk::detail::writerOf(*cache).handleStateFrame(parser, robot_count, listed);
        frames.received();
    });
}

RunCounts ProxyRig::run(std::size_t count)
{
    // Pausing and settling lets frames already in flight land before the log is cleared, so they
    // are not counted as this run's receipts.
    sim->pauseStreaming();
    std::this_thread::sleep_for(kSettle);
    frames.restart(channel);
    sim->resumeStreaming();
    frames.waitReceived(count, runBound(rate_hz, count));
    // The second pause and settle let the last frames arrive before counting; any sent but not
    // received count as lost.
    sim->pauseStreaming();
    std::this_thread::sleep_for(kSettle);
    const RunCounts counts{frames.sentCount(), frames.receivedCount()};
    sim->resumeStreaming();
    return counts;
}

std::string ProxyRig::frameBytes()
{
    const auto rtde = proxy->getRtdeClient();
    // Each topic's type code from the output maps decides how popValue reads it.
    const auto types = rtde->getOutputMaps();
    std::vector<std::string> topics;
    {
        std::lock_guard<std::mutex> lock(topics_mutex);
        topics = state_topics;
    }
    // Shared with the subscriber, which may still be running when this returns.
    struct Capture {
        std::mutex mutex;
        std::condition_variable captured;
        std::string bytes;
    };
    // Held by shared_ptr because the subscriber may still be running after this returns.
    const auto capture = std::make_shared<Capture>();
    rtde->subscribe(channel, [capture, topics, types, channel = channel](InputParser &parser) {
        std::vector<InputParser::Value> values;
        for (const auto &topic : topics) {
            values.push_back(popValue(parser, static_cast<Type>(types.at(topic))));
        }
        std::lock_guard<std::mutex> lock(capture->mutex);
        // Only the first frame is encoded; later ones on the channel leave the bytes unchanged.
        if (capture->bytes.empty()) {
            capture->bytes = encodeFrame(channel, values);
            capture->captured.notify_all();
        }
    });
    std::string bytes;
    {
        std::unique_lock<std::mutex> lock(capture->mutex);
        if (!capture->captured.wait_for(lock, runBound(rate_hz, 1),
                                        [&] { return !capture->bytes.empty(); })) {
            throw std::runtime_error("no frame to copy");
        }
        bytes = capture->bytes;
    }
    // Replaces the capturing subscriber with one that does nothing.
    rtde->subscribe(channel, [](InputParser &) {});
    return bytes;
}

struct RawTcpPair::Sockets {
    asio::io_context io;
    asio::ip::tcp::socket sender{io};
    asio::ip::tcp::socket receiver{io};
};

RawTcpPair::RawTcpPair() : sockets(std::make_unique<Sockets>())
{
    // Port 0 asks for a free port; the blocking connect completes against the listen backlog
    // before accept is called.
    asio::ip::tcp::acceptor acceptor(sockets->io, {asio::ip::make_address("127.0.0.1"), 0});
    sockets->sender.connect(acceptor.local_endpoint());
    acceptor.accept(sockets->receiver);
    // As the library's and the simulator's connections do.
    sockets->sender.set_option(asio::ip::tcp::no_delay(true));
    sockets->receiver.set_option(asio::ip::tcp::no_delay(true));
}

RawTcpPair::~RawTcpPair() = default;

RunCounts RawTcpPair::run(const std::string &frame, double rate_hz, std::size_t count)
{
    // Channel 0 matches the sent(0) calls below, so every send is counted.
    frames.restart(0);
    std::thread receiver([this, count] {
        std::array<unsigned char, kLengthPrefix> prefix{};
        std::string payload;
        std::error_code error;
        // Stops after count frames or on the first read error, such as the shutdown below.
        for (std::size_t n = 0; n < count && !error; ++n) {
            asio::read(sockets->receiver, asio::buffer(prefix), error);
            const std::size_t size = (std::size_t{prefix[0]} << 24) | (std::size_t{prefix[1]} << 16) |
                                     (std::size_t{prefix[2]} << 8) | std::size_t{prefix[3]};
            payload.resize(size);
            asio::read(sockets->receiver, asio::buffer(payload), error);
            if (!error) {
                frames.received();
            }
        }
    });
    // At 1000 Hz the period is 1 ms.
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_hz));
    auto next = Clock::now();
    for (std::size_t n = 0; n < count; ++n) {
        std::this_thread::sleep_until(next);
        // Stamped before the write, so the write's own time is part of the latency.
        frames.sent(0);
        std::error_code error;
        asio::write(sockets->sender, asio::buffer(frame), error);
        if (error) {
            // The receiver would wait for the frames that never come.
            sockets->receiver.shutdown(asio::ip::tcp::socket::shutdown_both, error);
            break;
        }
        // The schedule advances from the start time, not from each wake, so a late wake is
        // followed by unslept writes until the schedule catches up.
        next += period;
    }
    // The receiver thread must finish before the counts are read and before it could outlive the
    // sockets.
    receiver.join();
    return {frames.sentCount(), frames.receivedCount()};
}

}  // namespace net_bench
