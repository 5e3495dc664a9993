// The client's own cost per realtime frame and per request, against raw TCP of the same bytes. The
// controller is a child process, so that the process CPU time and the heap allocations counted here
// (by the replaced operator new of bench/support) are the client's alone.
//   client_frame/ours/four_robots      frames of the cache's state channel for four robots, streamed as
//                                      fast as TCP allows, read by RtdeClient and handed to the cache's
//                                      state handler: process CPU per frame (cpu_ns_per_frame) and heap
//                                      allocations per frame (allocs_per_frame), socket to record
//   client_frame/raw_tcp_copy/four_robots  the same bytes read from a blocking socket and each frame's
//                                      payload copied into a buffer
//   rpc_round_trip/ours                RpcClient::getRobotNames() against an answering controller
//   rpc_round_trip/raw_tcp             the same request and answer bytes as a raw TCP ping-pong
//   bench/net/client_path_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <korvu_sdk/korvu_sdk.h>

#include "counted_allocations.h"
#include "korvu_protocol/methods.h"
#include "korvu_protocol/protocol.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/frame_writer.h"
#include "korvu_wire/framed_connection.h"
#include "robot_proxy/realtime_robot_state.h"
#include "state/realtime_robot_state_p.h"

namespace
{

using namespace temla::korvu_sdk;
namespace wire = temla::korvu_wire;
namespace protocol = temla::korvu_protocol;
using temla::common_interface::Payload;
using temla::common_interface::RobotModeType;
using temla::common_interface::RuntimeState;
using temla::common_interface::SafetyModeType;

constexpr int kRobots = 4;
constexpr int kChannel = 0;
constexpr std::size_t kBatch = 2000;   // frames per benchmark iteration
constexpr std::size_t kWarmUp = 5000;  // frames before the measurement: every reused buffer has grown

// The state channel's values for four robots with encoder ticks, as the cache's handler reads them.
std::vector<InputParser::Value> stateFrame()
{
    std::vector<InputParser::Value> values{RuntimeState::Running, std::vector<int32_t>{1, 20}};
    const std::vector<double> six(6, 0.5);
    for (int robot = 0; robot < kRobots; ++robot) {
        values.insert(values.end(),
                      {true, 1.0, Payload(0.5, {0, 0, 0.05}, {0, 0, 0}, std::vector<double>(9, 0.0)), six,
                       six, six, RobotModeType::Running, SafetyModeType::Normal, six, six, six, int32_t{0},
                       six, six, std::vector<int32_t>(6, 1000)});
    }
    return values;
}

std::string framed(const std::string &payload)
{
    std::string bytes(wire::kFrameHeaderSize, '\0');
    for (std::size_t i = 0; i < wire::kFrameHeaderSize; ++i) {
        bytes[i] = static_cast<char>((payload.size() >> (8 * (wire::kFrameHeaderSize - 1 - i))) & 0xff);
    }
    return bytes + payload;
}

std::string stateFrameBytes()
{
    std::vector<std::optional<InputParser::Value>> values;
    for (auto &value : stateFrame()) {
        values.emplace_back(std::move(value));
    }
    std::string payload;
    wire::writeFrame(payload, kChannel, values);
    return framed(payload);
}

wire::Json stateTypes()
{
    wire::Json types = wire::Json::array();
    for (const auto &value : stateFrame()) {
        types.push_back(value.index());
    }
    return types;
}

const wire::Json &robotNames()
{
    static const wire::Json names = {"R1", "R2", "R3", "R4"};
    return names;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const auto written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int fd, char *data, std::size_t size)
{
    while (size > 0) {
        const auto got = ::recv(fd, data, size, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// One length-prefixed frame into payload (its storage reused).
bool readFrame(int fd, std::string &payload)
{
    unsigned char header[wire::kFrameHeaderSize];
    if (!readAll(fd, reinterpret_cast<char *>(header), sizeof header)) {
        return false;
    }
    std::size_t size = 0;
    for (const auto byte : header) {
        size = (size << 8) | byte;
    }
    payload.resize(size);
    return readAll(fd, payload.data(), size);
}

// The controller's side of a connection, in the child: answers requests with a JSON-RPC result
// (login: true; setTopic: the state channel's types; anything else: the robot names) until
// `after` returns true for a method it has answered, then runs `then`.
void answerRequests(int fd, wire::Encoding encoding, const std::function<bool(const std::string &)> &after,
                    const std::function<void()> &then)
{
    std::string payload;
    while (readFrame(fd, payload)) {
        wire::Json message;
        wire::Envelope request;
        std::string why;
        if (!wire::deserialize(payload, encoding, message) || !wire::parseEnvelope(message, request, why) ||
            request.kind != wire::Envelope::Kind::Request) {
            continue;
        }
        wire::Json result = robotNames();
        if (request.method == protocol::kLogin) {
            result = true;
        } else if (request.method == protocol::kSetTopic) {
            result = {{"channel", request.params.at(3)}, {"types", stateTypes()}};
        }
        const auto reply = framed(wire::serialize(wire::makeResult(request.id, result), encoding));
        if (!writeAll(fd, reply.data(), reply.size())) {
            return;
        }
        if (after && after(request.method)) {
            then();
            return;
        }
    }
}

void streamForever(int fd, const std::string &frame)
{
    // Many frames per write, as a busy controller's socket carries them.
    std::string burst;
    for (int i = 0; i < 64; ++i) {
        burst += frame;
    }
    while (writeAll(fd, burst.data(), burst.size())) {
    }
}

// A controller in a child process on a loopback port, serving the first connection with serve.
class ChildController
{
public:
    explicit ChildController(const std::function<void(int fd)> &serve)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            std::abort();
        }
        port = ntohs(address.sin_port);
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            serve(fd);
            ::_exit(0);
        }
        ::close(listener);
    }

    ~ChildController()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    ChildController(const ChildController &) = delete;
    ChildController &operator=(const ChildController &) = delete;

    int port = 0;

private:
    int listener = -1;
    pid_t pid = -1;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::abort();
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

double processCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Frames counted by the subscriber; the benchmark thread sleeps until a count is reached.
class FrameCount
{
public:
    void arrived()
    {
        if (count.fetch_add(1, std::memory_order_relaxed) + 1 == awaited.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> lock(mutex);
            reached.notify_one();
        }
    }

    void waitFor(std::size_t frames)
    {
        std::unique_lock<std::mutex> lock(mutex);
        awaited = frames;
        reached.wait(lock, [&] { return count.load() >= frames; });
    }

    std::size_t frames() const { return count.load(); }

private:
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> awaited{0};
    std::mutex mutex;
    std::condition_variable reached;
};

// Process CPU and allocations per frame over the timed loop; wait(n) returns once n frames are in.
template <typename Wait>
void measureFrames(benchmark::State &state, Wait &&wait)
{
    std::size_t target = kWarmUp;
    wait(target);
    const double cpu_before = processCpuNs();
    // Counted inside the loop, so that what the benchmark library allocates to start and end its
    // timing (a few allocations per run, whatever its length) is not taken for the client's.
    std::optional<std::size_t> allocations_before;
    std::size_t allocations_after = 0;
    for (auto _ : state) {
        if (!allocations_before) {
            allocations_before = bench_support::allocationCount();
        }
        target += kBatch;
        wait(target);
        allocations_after = bench_support::allocationCount();
    }
    const double frames = static_cast<double>(state.iterations() * kBatch);
    state.counters["cpu_ns_per_frame"] = (processCpuNs() - cpu_before) / frames;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations_after - allocations_before.value_or(allocations_after)) / frames;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void clientFrameOurs(benchmark::State &state)
{
    const std::string frame = stateFrameBytes();
    ChildController controller([&](int fd) {
        answerRequests(
            fd, wire::Encoding::MsgPack,
            [](const std::string &method) { return method == protocol::kSetTopic; },
            [&] { streamForever(fd, frame); });
    });
    RealtimeRobotState cache(std::make_shared<RpcClient>(0), std::make_shared<RtdeClient>(0));
    const std::vector<bool> enc_ticks(kRobots, true);
    RtdeClient rtde(0);
    FrameCount count;
    if (rtde.connect("127.0.0.1", controller.port) != 0 || rtde.login("bench", "bench") != 0) {
        state.SkipWithError("no connection to the child controller");
        return;
    }
    std::vector<std::string> names(stateTypes().size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = "value_" + std::to_string(i);
    }
    if (rtde.setTopic(false, names, 1000.0, kChannel) != kChannel ||
        rtde.subscribe(kChannel, [&](InputParser &parser) {
            detail::writerOf(cache).handleStateFrame(parser, kRobots, enc_ticks);
            count.arrived();
        }) != 0) {
        state.SkipWithError("the channel did not open");
        return;
    }
    measureFrames(state, [&](std::size_t frames) { count.waitFor(frames); });
    rtde.disconnect();
}

void clientFrameRawCopy(benchmark::State &state)
{
    const std::string frame = stateFrameBytes();
    ChildController controller([&](int fd) { streamForever(fd, frame); });
    const int fd = connectTo(controller.port);
    std::string payload;
    std::string copy;
    std::size_t received = 0;
    measureFrames(state, [&](std::size_t frames) {
        for (; received < frames; ++received) {
            if (!readFrame(fd, payload)) {
                std::abort();
            }
            copy.assign(payload);
            benchmark::DoNotOptimize(copy.data());
        }
    });
    ::close(fd);
}

void rpcRoundTripOurs(benchmark::State &state)
{
    ChildController controller([](int fd) { answerRequests(fd, wire::Encoding::Json, {}, {}); });
    RpcClient rpc(0);
    if (rpc.connect("127.0.0.1", controller.port) != 0 || rpc.login("bench", "bench") != 0) {
        state.SkipWithError("no connection to the child controller");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rpc.getRobotNames());
    }
    rpc.disconnect();
}

void rpcRoundTripRawTcp(benchmark::State &state)
{
    const std::string request = framed(wire::serialize(
        wire::makeRequest(3, protocol::method::kGetRobotNames, wire::Json::array()), wire::Encoding::Json));
    const std::string reply =
        framed(wire::serialize(wire::makeResult(3, robotNames()), wire::Encoding::Json));
    ChildController controller([&](int fd) {
        std::string payload;
        while (readFrame(fd, payload) && writeAll(fd, reply.data(), reply.size())) {
        }
    });
    const int fd = connectTo(controller.port);
    std::string payload;
    for (auto _ : state) {
        if (!writeAll(fd, request.data(), request.size()) || !readFrame(fd, payload)) {
            state.SkipWithError("the child controller went away");
            break;
        }
    }
    ::close(fd);
}

}  // namespace

BENCHMARK(clientFrameOurs)->Name("client_frame/ours/four_robots")->UseRealTime();
BENCHMARK(clientFrameRawCopy)->Name("client_frame/raw_tcp_copy/four_robots")->UseRealTime();
BENCHMARK(rpcRoundTripOurs)->Name("rpc_round_trip/ours")->UseRealTime();
BENCHMARK(rpcRoundTripRawTcp)->Name("rpc_round_trip/raw_tcp")->UseRealTime();

BENCHMARK_MAIN();
