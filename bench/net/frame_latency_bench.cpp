// Realtime frames from the simulator into RobotProxy's state cache over loopback, beside raw TCP
// carrying the same bytes at the same rate. Latency runs from the moment the simulator starts a
// frame (before it samples the values) to the moment the cache has taken it; for raw TCP from the
// write to the end of the read. Percentiles are counters; the time of an iteration is its run of
// frames.
#include <exception>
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
// Ten seconds at 1 kHz: the simulator's rate over a run long enough for drift to show
// (scripts/sim-rate-under-load.sh runs it with both cores busy).
constexpr Rate kTenSeconds{1000.0, 10000};

// What the iterations of one benchmark measured together.
struct Totals {
    std::vector<double> latencies_us;
    std::size_t sent = 0;
    std::size_t received = 0;
    double rate_sum = 0.0;
    int runs = 0;

    template <typename Source>
    void add(const RunCounts &counts, const Source &source)
    {
        sent += counts.sent;
        received += counts.received;
        const auto run = source.log().latenciesUs();
        latencies_us.insert(latencies_us.end(), run.begin(), run.end());
        rate_sum += source.log().sendRateHz();
        ++runs;
    }
};

// sent_hz is the rate the frames really went out at: a sender that falls behind skips ticks.
void report(benchmark::State &state, const Totals &totals)
{
    const auto &latencies_us = totals.latencies_us;
    const std::size_t sent = totals.sent;
    const std::size_t received = totals.received;
    state.counters["sent_hz"] = totals.runs > 0 ? totals.rate_sum / totals.runs : 0.0;
    state.counters["p50_us"] = net_bench::percentile(latencies_us, 0.50);
    state.counters["p99_us"] = net_bench::percentile(latencies_us, 0.99);
    state.counters["frames_sent"] = static_cast<double>(sent);
    state.counters["frames_received"] = static_cast<double>(received);
    state.counters["lost"] = static_cast<double>(sent - std::min(sent, received));
}

// A rig that cannot be set up skips the benchmark instead of ending the program.
template <typename Measure>
void guarded(benchmark::State &state, Measure &&measure)
{
    try {
        measure();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_FrameLatencyOurs(benchmark::State &state, Rate rate)
{
    guarded(state, [&] {
        net_bench::ProxyRig rig(kRobots, rate.hz);
        Totals totals;
        for (auto _ : state) {
            totals.add(rig.run(rate.frames), rig);
        }
        report(state, totals);
    });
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
    guarded(state, [&] {
        const std::string &frame = stateFrame();
        net_bench::RawTcpPair pair;
        Totals totals;
        for (auto _ : state) {
            totals.add(pair.run(frame, rate.hz, rate.frames), pair);
        }
        state.counters["frame_bytes"] = static_cast<double>(frame.size());
        report(state, totals);
    });
}

BENCHMARK_CAPTURE(BM_FrameLatencyOurs, 50Hz, k50Hz)->Name("frame_latency/ours/50Hz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyRawTcp, 50Hz, k50Hz)->Name("frame_latency/raw_tcp/50Hz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyOurs, 1kHz, k1kHz)->Name("frame_latency/ours/1kHz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyRawTcp, 1kHz, k1kHz)->Name("frame_latency/raw_tcp/1kHz")->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyOurs, sustained, kSustained)
    ->Name("sustained_frames/ours/1kHz")
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FrameLatencyOurs, ten_seconds, kTenSeconds)
    ->Name("sim_rate/ours/1kHz_10s")
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
