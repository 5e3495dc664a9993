// Destroying a logged-in proxy whose controller no longer answers: its log-outs are held back by
// the controller, so destruction lasts as long as the proxy's own bound on them.
#include <QCoreApplication>

#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include <korvu_sdk/rpc_client.h>
#include <korvu_sim/simulator.h>
#include <robot_proxy/robot_proxy.h>

namespace
{

using temla::korvu_sdk::RobotProxy;
using temla::korvu_sim::Simulator;
using temla::korvu_sim::SimulatorOptions;

std::unique_ptr<RobotProxy> loggedInProxy(const Simulator &sim)
{
    auto proxy = std::make_unique<RobotProxy>();
    // Generous: the set-up must not fail on a loaded machine; destruction does not use this bound.
    proxy->getRpcClient()->setRequestTimeout(5000);
    if (proxy->connect(QString::fromStdString(sim.host()), sim.basePort()) != 0 ||
        proxy->login("admin", "admin") != 0 || proxy->selectRobot(0) != 0) {
        return nullptr;
    }
    return proxy;
}

void BM_TeardownSilentController(benchmark::State &state)
{
    SimulatorOptions options;
    options.manual_stepping = true;
    Simulator sim(options);
    sim.start();
    for (auto _ : state) {
        state.PauseTiming();
        sim.clearMethodFaults();
        auto proxy = loggedInProxy(sim);
        if (!proxy) {
            state.SkipWithError("cannot log in to the simulator");
            break;
        }
        sim.stallMethod("logout", std::chrono::minutes(1));
        state.ResumeTiming();
        proxy.reset();
    }
}
BENCHMARK(BM_TeardownSilentController)
    ->Name("teardown/ours/silent_controller")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
