#pragma once

// What the loopback benchmarks share: a simulated controller with a logged-in RobotProxy in this
// process, the frame send and receive times, and a raw TCP pair carrying the same bytes.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_proxy.h"

namespace net_bench
{

using Clock = std::chrono::steady_clock;

inline constexpr int kRobots = 4;
// The channel the measured frames travel on, clear of the ones the proxy opens at login.
inline constexpr int kMeasuredChannel = 8;
// The proxy's RPC request bound: generous, so that the benchmarks also run under a profiler; a
// loopback answer takes far less.
inline constexpr int kRequestTimeoutMs = 5000;

// The sample at share (0..1) of the sorted samples; 0 for none.
double percentile(std::vector<double> samples, double share);

// Send times of one channel and receive times, paired in order: TCP neither loses nor reorders, so
// the n-th frame received is the n-th sent.
class FrameLog
{
public:
    // Forgets what was logged and counts the sends of channel from now on.
    void restart(int channel);
    void sent(int channel);
    void received();
    // Waits until n frames were received; false after timeout.
    bool waitReceived(std::size_t n, Clock::duration timeout);
    std::size_t sentCount() const;
    std::size_t receivedCount() const;
    // Microseconds from each send to its receipt.
    std::vector<double> latenciesUs() const;
    // Frames sent per second from the first send to the last.
    double sendRateHz() const;

private:
    mutable std::mutex mutex;
    std::condition_variable arrived;
    int channel = -1;
    std::vector<Clock::time_point> sends;
    std::vector<Clock::time_point> receipts;
};

// Frames counted in one measured run.
struct RunCounts {
    std::size_t sent = 0;
    std::size_t received = 0;
};

// A simulator with robots on loopback and a RobotProxy logged in to it. The proxy's realtime client
// carries, beside the library's own channels, the cache's state topics on kMeasuredChannel at the
// chosen rate, each frame handed to the cache as the library's state channel hands it.
class ProxyRig
{
public:
    ProxyRig(int robots, double rate_hz);
    ~ProxyRig();

    // Streams `frames` frames of the measured channel; their latencies are in log().
    RunCounts run(std::size_t frames);
    const FrameLog &log() const { return frames; }
    // One frame of the measured channel as the simulator sends it: length prefix and payload.
    std::string frameBytes();

private:
    void openMeasuredChannel();

    double rate_hz;
    FrameLog frames;
    std::mutex topics_mutex;
    std::condition_variable topics_seen;
    std::vector<std::string> state_topics;
    // The proxy goes before the simulator, and both before the log their frames reach.
    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::unique_ptr<temla::korvu_sdk::RobotProxy> proxy;
    int channel = -1;
};

// A sender and a receiver joined by a loopback TCP connection, passing the same frame at a rate.
class RawTcpPair
{
public:
    RawTcpPair();
    ~RawTcpPair();
    RunCounts run(const std::string &frame, double rate_hz, std::size_t frames);
    const FrameLog &log() const { return frames; }

private:
    struct Sockets;
    FrameLog frames;
    std::unique_ptr<Sockets> sockets;
};

// How long a run of frames at a rate may take before it counts as stalled.
Clock::duration runBound(double rate_hz, std::size_t frames);

}  // namespace net_bench
