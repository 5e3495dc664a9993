// The gateway under a cell's load: 16 simulated controllers with one robot each, their realtime
// channels at the cache's rates, published at 10 Hz through a local mosquitto. Counters: the gateway
// process's CPU share of one core and resident memory over the measured window, and the latency from
// a joint change in a simulator to the DDATA that carries it at a subscriber (p50, p99).
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mqtt/async_client.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korvu_sim/simulator.h"
#include "sparkplug_b.pb.h"

namespace
{

using Clock = std::chrono::steady_clock;
using temla::korvu_sim::Simulator;
using temla::korvu_sim::SimulatorOptions;

// Sixteen simulators, each named as one controller in the gateway's configuration, so the start
// wait below needs sixteen births before anything is measured.
constexpr int kControllers = 16;
constexpr double kRateHz = 10.0;
constexpr auto kMeasured = std::chrono::seconds(10);
// Ten seconds at one change every 50 ms makes about 200 changes per iteration, round-robin over
// the 16 controllers, so each arm moves about every 0.8 s.
constexpr auto kChangeEvery = std::chrono::milliseconds(50);
constexpr auto kStartBound = std::chrono::seconds(60);

// The probe keys pending changes by this name and births by the topic's last segment, so the two
// must match for a latency to be recorded; deviceName(3) is "c3_robot1".
std::string deviceName(int i)
{
    return "c" + std::to_string(i) + "_robot1";
}

// A child process (mosquitto, the gateway), killed when it goes.
class Child
{
public:
    // execv does not search PATH, so argv[0] must be a full path; the child exits with 127 if exec
    // fails, and a failed fork leaves pid at -1 so the destructor does nothing.
    explicit Child(std::vector<std::string> argv)
    {
        pid = fork();
        if (pid == 0) {
            std::vector<char *> args;
            for (auto &arg : argv) {
                args.push_back(arg.data());
            }
            args.push_back(nullptr);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    // SIGKILL and then waitpid, so the child is reaped and not left as a zombie.
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
};

// CPU seconds (user and system) the process has used.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces, so parsing restarts two characters after
    // the last ')', at field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        // Fields 14 and 15 are utime and stime in clock ticks; with 100 ticks per second, 150 plus
        // 100 ticks give 2.5 s.
        if (i == 14 || i == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The line reads like "VmRSS:  20480 kB"; stod skips the spaces and stops at " kB", giving
        // 20 MB; -1 means the line was not found.
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

// Matches each joint change with the first DDATA of its device that carries the new value.
class LatencyProbe
{
public:
    explicit LatencyProbe(const std::string &broker) : client(broker, "gateway-bench-subscriber")
    {
        // The callback is set before connecting so that no message arriving right after the
        // subscription is lost; both calls block until the broker confirms.
        client.set_message_callback([this](mqtt::const_message_ptr message) { received(*message); });
        client.connect()->wait();
        client.subscribe("spBv1.0/bench/#", 0)->wait();
    }
    // Stops callbacks before the maps and mutex they use are destroyed.
    ~LatencyProbe() { client.disable_callbacks(); }
    LatencyProbe(const LatencyProbe &) = delete;
    LatencyProbe &operator=(const LatencyProbe &) = delete;

    // A later change for the same device overwrites an unmatched one, so only the newest value of
    // each device is waited for.
    void changed(const std::string &device, double value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending[device] = {value, Clock::now()};
    }
    // Devices whose DBIRTH named the joint metric, that is, those whose DDATA can be matched.
    std::size_t born() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return joint_alias.size();
    }
    std::vector<double> takeLatenciesMs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Hands over and clears the list, so each iteration reports only its own latencies.
        return std::exchange(latencies_ms, {});
    }

private:
    void received(const mqtt::message &message)
    {
        // The arrival time is taken before parsing, so protobuf decoding is not counted in the
        // latency.
        const auto at = Clock::now();
        const std::string &topic = message.get_topic();
        const std::string device = topic.substr(topic.rfind('/') + 1);
        gateway::sparkplug::Payload payload;
        if (!payload.ParseFromString(message.to_string())) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (topic.find("/DBIRTH/") != std::string::npos) {
            for (const auto &metric : payload.metrics()) {
                if (metric.name() == "Joint/1/Position") {
                    joint_alias[device] = metric.alias();
                }
            }
            return;
        }
        const auto alias = joint_alias.find(device);
        const auto wanted = pending.find(device);
        if (topic.find("/DDATA/") == std::string::npos || alias == joint_alias.end() ||
            wanted == pending.end()) {
            return;
        }
        for (const auto &metric : payload.metrics()) {
            // Values differ by at least 0.001, so 1e-6 separates them; the entry is erased so a
            // later DDATA with the same value is not counted twice.
            if (metric.alias() == alias->second &&
                std::abs(metric.double_value() - wanted->second.first) < 1e-6) {
                latencies_ms.push_back(
                    std::chrono::duration<double, std::milli>(at - wanted->second.second).count());
                pending.erase(wanted);
                return;
            }
        }
    }

    mqtt::async_client client;
    mutable std::mutex mutex;
    // Device name to the alias of its Joint/1/Position metric, from its DBIRTH.
    std::map<std::string, std::uint64_t> joint_alias;
    // Device name to the value still expected and when it was set.
    std::map<std::string, std::pair<double, Clock::time_point>> pending;
    std::vector<double> latencies_ms;
};

// A loopback port for the broker: the RPC port a simulator just listened on and gave back.
int freePort()
{
    Simulator probe;
    probe.start();
    // The simulator is stopped before the port is returned, so the broker can bind it.
    const int port = probe.basePort() + 4;
    probe.stop();
    return port;
}

double percentile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    // Truncating q·(n−1) picks the rank: with 200 values, 0.99·199 = 197.01 gives index 197; an
    // empty list gives -1.
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

void BM_GatewayCell(benchmark::State &state)
{
    // The process id keeps concurrent runs from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("gateway_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const int broker_port = freePort();
    // The broker listens only on loopback, takes anonymous clients and keeps no state between
    // runs.
    std::ofstream(dir / "mosquitto.conf")
        << "listener " << broker_port << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
    std::ofstream(dir / "pw") << "admin\n";

    std::vector<std::unique_ptr<Simulator>> simulators;
    nlohmann::json controllers = nlohmann::json::array();
    for (int i = 0; i < kControllers; ++i) {
        simulators.push_back(std::make_unique<Simulator>(SimulatorOptions{}));
        simulators.back()->start();
        // Powered off, so that moving the arm by hand (pushJoints) changes its joints.
        simulators.back()->setRobotMode(0, temla::common_interface::RobotModeType::PowerOff);
        // Controller names c0…c15 become the device prefixes deviceName expects.
        controllers.push_back({{"name", "c" + std::to_string(i)},
                               {"host", "127.0.0.1"},
                               {"port", simulators.back()->basePort()},
                               {"password_file", "pw"}});
    }
    std::ofstream(dir / "gateway.json") << nlohmann::json{
        {"broker", "tcp://127.0.0.1:" + std::to_string(broker_port)},
        {"group", "bench"},
        {"node", "cell"},
        {"rate_hz", kRateHz},
        {"controllers", controllers}}.dump();
    // The half-second lets the broker listen before the probe connects.
    Child broker({MOSQUITTO_PROGRAM, "-c", (dir / "mosquitto.conf").string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The probe subscribes before the gateway starts so it sees every DBIRTH; a birth published
    // earlier would never be seen and the start wait would fail.
    LatencyProbe probe("tcp://127.0.0.1:" + std::to_string(broker_port));
    Child gateway({GATEWAY_PROGRAM, "--config", (dir / "gateway.json").string()});

    const auto start_deadline = Clock::now() + kStartBound;
    // Polls every 100 ms until all 16 devices are born or the 60 s bound passes.
    while (probe.born() < kControllers && Clock::now() < start_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (probe.born() < kControllers) {
        state.SkipWithError("not every controller was born within the start bound");
        std::filesystem::remove_all(dir);
        return;
    }

    for (auto _ : state) {
        const double cpu_before = cpuSeconds(gateway.id());
        const auto begin = Clock::now();
        int changes = 0;
        // Sleeping until an absolute time, 50 ms apart, keeps late wake-ups from piling up into
        // fewer changes.
        for (auto next = begin; Clock::now() - begin < kMeasured; next += kChangeEvery) {
            std::this_thread::sleep_until(next);
            const int i = changes % kControllers;
            // Values run from 0.001 up to 1.0 and then repeat: change 0 pushes 0.001, change 999
            // pushes 1.0.
            const double value = 0.001 * (changes % 1000 + 1);
            // The change is recorded before the push, so a DDATA that arrives quickly still finds
            // it pending.
            probe.changed(deviceName(i), value);
            simulators[static_cast<std::size_t>(i)]->pushJoints(0, {value, -1.5, 0.5, -1.5, 0.5, 0.0});
            ++changes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last changes' data
        // Elapsed time includes the 500 ms settling time, so the CPU share is averaged over it
        // too.
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        const auto latencies = probe.takeLatenciesMs();
        state.SetIterationTime(elapsed);
        // CPU seconds over wall seconds: 1.05 s of CPU over 10.5 s is 10 % of one core.
        state.counters["cpu_pct"] = 100.0 * (cpuSeconds(gateway.id()) - cpu_before) / elapsed;
        state.counters["rss_mb"] = residentMb(gateway.id());
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["changes"] = changes;
        // Fewer matched than changes means changes were overwritten before their data arrived or
        // never arrived.
        state.counters["matched"] = static_cast<double>(latencies.size());
    }
    std::filesystem::remove_all(dir);
}
// One manually timed iteration, so the reported time is the measured window itself.
BENCHMARK(BM_GatewayCell)
    ->Name("gateway_cell/ours/16")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
