// A RobotSession's cost on its own thread: the CPU time that thread spends per second of wall time
// while the simulator streams four robots' state and sends 1,000 robot messages per second, at a
// 30 Hz display rate with a receiver that reads the snapshot at each snapshotChanged; and the cost of
// one snapshot().

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_session.h"
#include "session_load.h"

namespace
{

using session_load::MessageFeeder;
using session_load::runEventLoop;

using temla::korvu_sdk::RobotSession;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRobots = 4;
constexpr double kDisplayRate = 30.0;
constexpr int kRequestTimeoutMs = 5000;

std::unique_ptr<temla::korvu_sim::Simulator> startedSimulator()
{
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = kRobots;
    auto sim = std::make_unique<temla::korvu_sim::Simulator>(options);
    sim->start();
    return sim;
}

bool openedSession(RobotSession &session, const temla::korvu_sim::Simulator &sim)
{
    session.setRequestTimeout(kRequestTimeoutMs);
    session.open(QString::fromStdString(sim.host()), sim.basePort(), "admin", "admin", 0);
    const auto deadline = Clock::now() + 10s;
    while (session.state() != RobotSession::ConnectionState::Ready && Clock::now() < deadline) {
        runEventLoop(10ms);
    }
    return session.state() == RobotSession::ConnectionState::Ready;
}

// One iteration: one second of the session thread's event loop under the load.
void BM_SessionThreadLoad(benchmark::State &state)
{
    const auto sim = startedSimulator();
    RobotSession session;
    session.setDisplayRate(kDisplayRate);
    if (!openedSession(session, *sim)) {
        state.SkipWithError("the session did not become Ready");
        return;
    }
    std::size_t shown = 0;
    std::size_t messages = 0;
    QObject::connect(&session, &RobotSession::snapshotChanged, [&] {
        benchmark::DoNotOptimize(session.snapshot());
        ++shown;
    });
    QObject::connect(&session, &RobotSession::messageReceived, [&] { ++messages; });
    // The arm moves all the time, so every frame changes the values.
    auto target = session.snapshot().joint_positions;
    target[0] += 3.0;
    session.moveJoint(target, 0.2, 1.0);
    MessageFeeder feeder(*sim);
    runEventLoop(500ms);
    shown = 0;
    messages = 0;
    const auto [cpu_pct, wall] = session_load::measureThreadLoad(state);
    state.counters["cpu_pct_of_core"] = cpu_pct;
    state.counters["snapshots_per_s"] = static_cast<double>(shown) / wall;
    state.counters["messages_per_s"] = static_cast<double>(messages) / wall;
}
BENCHMARK(BM_SessionThreadLoad)
    ->Name("session_thread_load/ours/robots:4/msgs_per_s:1000/display_hz:30")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Snapshot(benchmark::State &state)
{
    const auto sim = startedSimulator();
    RobotSession session;
    if (!openedSession(session, *sim)) {
        state.SkipWithError("the session did not become Ready");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.snapshot());
    }
}
BENCHMARK(BM_Snapshot)->Name("snapshot/ours/robots:4");

}  // namespace
