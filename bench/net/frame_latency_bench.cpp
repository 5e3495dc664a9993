// Realtime frames from the simulator into RobotProxy's state cache over loopback, beside raw TCP
// carrying the same bytes at the same rate. Latency runs from the moment the simulator starts a
// frame (before it samples the values) to the moment the cache has taken it; for raw TCP from the
// write to the end of the read. Percentiles are counters; the time of an iteration is its run of
// frames.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include "net_rig.h"

namespace
{

using net_bench::kRobots;
using net_bench::RunCounts;

struct Rate {
    double hz;
    std::size_t frames;  // per iteration: about two seconds at 50 Hz, one at 1 kHz
};
constexpr Rate k50Hz{50.0, 100};
constexpr Rate k1kHz{1000.0, 1000};
// The sustained run: long enough for a scheduling hiccup of the simulator to show as lost frames.
constexpr Rate kSustained{1000.0, 3000};

void report(benchmark::State &state, const std::vector<double> &latencies_us, std::size_t sent,
            std::size_t received)
{
    state.counters["p50_us"] = net_bench::percentile(latencies_us, 0.50);
    state.counters["p99_us"] = net_bench::percentile(latencies_us, 0.99);
    state.counters["frames_sent"] = static_cast<double>(sent);
    state.counters["frames_received"] = static_cast<double>(received);
    state.counters["lost"] = static_cast<double>(sent - std::min(sent, received));
}

void BM_FrameLatencyOurs(benchmark::State &state, Rate rate)
{
    net_bench::ProxyRig rig(kRobots, rate.hz);
    std::vector<double> latencies;
    std::size_t sent = 0;
    std::size_t received = 0;
    for (auto _ : state) {
        const RunCounts counts = rig.run(rate.frames);
        sent += counts.sent;
        received += counts.received;
        const auto run = rig.log().latenciesUs();
        latencies.insert(latencies.end(), run.begin(), run.end());
    }
    report(state, latencies, sent, received);
}

// The same bytes as the simulator's frame of the cache's state topics for four robots.
const std::string &stateFrame()
{
    static const std::string frame = [] {
        net_bench::ProxyRig rig(kRobots, k50Hz.hz);
        return rig.frameBytes();
    }();
    return frame;
}

void BM_FrameLatencyRawTcp(benchmark::State &state, Rate rate)
{
    const std::string &frame = stateFrame();
    net_bench::RawTcpPair pair;
    std::vector<double> latencies;
    std::size_t sent = 0;
    std::size_t received = 0;
    for (auto _ : state) {
        const RunCounts counts = pair.run(frame, rate.hz, rate.frames);
        sent += counts.sent;
        received += counts.received;
        const auto run = pair.log().latenciesUs();
        latencies.insert(latencies.end(), run.begin(), run.end());
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    report(state, latencies, sent, received);
}

BENCHMARK_CAPTURE(BM_FrameLatencyOurs, 50Hz, k50Hz)->Name("frame_latency/ours/50Hz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyRawTcp, 50Hz, k50Hz)->Name("frame_latency/raw_tcp/50Hz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyOurs, 1kHz, k1kHz)->Name("frame_latency/ours/1kHz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyRawTcp, 1kHz, k1kHz)->Name("frame_latency/raw_tcp/1kHz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyOurs, sustained, kSustained)
    ->Name("sustained_frames/ours/1kHz")
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
