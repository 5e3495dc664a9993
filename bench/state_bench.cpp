// The realtime state cache's channel 0 handler (50 frames per second) for one and four robots: the frame
// decoded into the records under the cache's lock.
//   state_frame/ours/<robots>       a frame handed over as the realtime client does (values copied into a
//                                   parser) and handled; state_frame_copy/ours/<robots> is the copy alone
//   state_frame_lock/ours/<robots>  the same, with the handler call timed call by call: the cache's lock is
//                                   held from the handler's first statement to its return, so the median
//                                   call (counter lock_ns) is the time the lock is held, plus the lock and
//                                   unlock themselves. Kept apart so that its clock reads do not touch the
//                                   main figure.
//   bench/state_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <korvu_sdk/korvu_sdk.h>

#include "robot_proxy/realtime_robot_state.h"
#include "state/realtime_robot_state_p.h"

namespace
{

using namespace temla::korvu_sdk;
using temla::common_interface::Payload;
using temla::common_interface::RobotModeType;
using temla::common_interface::RuntimeState;
using temla::common_interface::SafetyModeType;

std::vector<InputParser::Value> stateFrame(int robots)
{
    std::vector<InputParser::Value> values{RuntimeState::Running, std::vector<int32_t>{1, 20}};
    const std::vector<double> six(6, 0.5);
    for (int robot = 0; robot < robots; ++robot) {
        values.insert(values.end(),
                      {true, 1.0, Payload(0.5, {0, 0, 0.05}, {0, 0, 0}, std::vector<double>(9, 0.0)), six,
                       six, six, RobotModeType::Running, SafetyModeType::Normal, six, six, six, int32_t{0},
                       six, six, std::vector<int32_t>(6, 1000)});
    }
    return values;
}

void stateFrameHandled(benchmark::State &state)
{
    const int robots = static_cast<int>(state.range(0));
    RealtimeRobotState cache(std::make_shared<RpcClient>(0), std::make_shared<RtdeClient>(0));
    const auto frame = stateFrame(robots);
    const std::vector<bool> enc_ticks(robots, true);
    for (auto _ : state) {
        InputParser parser(frame);
        detail::writerOf(cache).handleStateFrame(parser, robots, enc_ticks);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stateFrameHandled)->Name("state_frame/ours")->Arg(1)->Arg(4)->ArgName("robots");

void stateFrameCopy(benchmark::State &state)
{
    const auto frame = stateFrame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        InputParser parser(frame);
        benchmark::DoNotOptimize(parser);
    }
}
BENCHMARK(stateFrameCopy)->Name("state_frame_copy/ours")->Arg(1)->Arg(4)->ArgName("robots");

void stateFrameLockHeld(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int robots = static_cast<int>(state.range(0));
    RealtimeRobotState cache(std::make_shared<RpcClient>(0), std::make_shared<RtdeClient>(0));
    const auto frame = stateFrame(robots);
    const std::vector<bool> enc_ticks(robots, true);
    std::vector<double> held_ns;
    held_ns.reserve(1 << 20);
    for (auto _ : state) {
        InputParser parser(frame);
        const auto start = Clock::now();
        detail::writerOf(cache).handleStateFrame(parser, robots, enc_ticks);
        const auto end = Clock::now();
        if (held_ns.size() < held_ns.capacity()) {
            held_ns.push_back(std::chrono::duration<double, std::nano>(end - start).count());
        }
    }
    // The median call: a call during which the shared machine preempted the thread is not typical.
    auto middle = held_ns.begin() + static_cast<std::ptrdiff_t>(held_ns.size() / 2);
    std::nth_element(held_ns.begin(), middle, held_ns.end());
    state.counters["lock_ns"] = held_ns.empty() ? 0.0 : *middle;
}
BENCHMARK(stateFrameLockHeld)->Name("state_frame_lock/ours")->Arg(1)->Arg(4)->ArgName("robots");

}  // namespace
