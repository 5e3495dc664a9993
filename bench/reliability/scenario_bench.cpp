// The simulator's first login with a long scenario: its events are armed one at a time, so the
// login is answered at once whatever the number of events.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <korvu_sdk/rpc_client.h>
#include <korvu_sim/simulator.h>

namespace
{

using temla::korvu_sdk::RpcClient;
using temla::korvu_sim::ScenarioEvent;
using temla::korvu_sim::Simulator;
using temla::korvu_sim::SimulatorOptions;

// Far enough ahead that none runs while the benchmark does.
ScenarioEvent farRegisterEvent()
{
    ScenarioEvent event;
    event.at = 1000.0;
    event.kind = ScenarioEvent::Kind::Register;
    event.name = "custom";
    event.register_value = 1;
    return event;
}

void firstLogin(benchmark::State &state, size_t events)
{
    for (auto _ : state) {
        state.PauseTiming();
        SimulatorOptions options;
        options.events.assign(events, farRegisterEvent());
        auto sim = std::make_unique<Simulator>(std::move(options));
        sim->start();
        RpcClient client;
        if (client.connect(sim->host(), sim->rpcPort()) != 0) {
            state.SkipWithError("cannot connect to the simulator");
            break;
        }
        state.ResumeTiming();
        if (client.login("admin", "admin") != 0) {
            state.SkipWithError("the first login failed");
            break;
        }
        state.PauseTiming();
        client.disconnect();
        sim.reset();
        state.ResumeTiming();
    }
}

const bool registered = [] {
    // A million events take seconds to build and order outside the timed part, so that case runs a
    // fixed few logins per repetition instead of as many as fill the minimum time.
    constexpr size_t k_long_scenario = 1000000;
    for (size_t events : {size_t{1}, k_long_scenario}) {
        const std::string name = "first_login/ours/" + std::to_string(events) + "_events";
        auto *entry = benchmark::RegisterBenchmark(name.c_str(), firstLogin, events)
                          ->UseRealTime()
                          ->Unit(benchmark::kMillisecond);
        if (events == k_long_scenario) {
            entry->Iterations(3);
        }
    }
    return true;
}();

}  // namespace
