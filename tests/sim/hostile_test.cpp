// Hostile peers and programs against the simulator, with the numbers of the field reports: a
// thousand connections, a process out of descriptors, programs looping in C, memory floods. Run
// with `ctest --preset hostile` (label "hostile", outside the default suite: they take seconds
// and measure time and memory).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korvu_sim/simulator.h"
#include "korvu_wire/protocol.h"
#include "raw_client.h"
#include "test_support/process_memory.h"

namespace temla::korvu_sim
{
namespace
{

using korvu_wire::Encoding;
using korvu_wire::Json;
using testing_support::RawClient;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWait = 10s;
constexpr auto kPingBound = 50ms;
constexpr auto kStopBound = 1s;
constexpr long kRssBoundKib = 256 * 1024;

// User and system CPU time of a process, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stol(field);
        }
    }
    return ticks;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

class Hostile : public ::testing::Test
{
protected:
    void start(SimulatorOptions options = {})
    {
        sim = std::make_unique<Simulator>(std::move(options));
        sim->start();
    }

    std::chrono::microseconds pingTime(RawClient &client)
    {
        const auto sent = Clock::now();
        EXPECT_EQ(client.call(korvu_wire::kPing, Json::array())["result"], true);
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
    }

    // The slowest of pings sent for the given time.
    std::chrono::microseconds slowestPing(RawClient &client, std::chrono::milliseconds during)
    {
        std::chrono::microseconds slowest{0};
        const auto end = Clock::now() + during;
        while (Clock::now() < end) {
            slowest = std::max(slowest, pingTime(client));
            std::this_thread::sleep_for(5ms);
        }
        return slowest;
    }

    std::unique_ptr<Simulator> sim;
};

// 1,030 peers sending one 4-byte header each closed the logged-in client's connection.
TEST_F(Hostile, ALoggedInClientKeepsWorkingWhileAThousandPeersHoldHeaders)
{
    raiseDescriptorLimit();
    start();
    RawClient member(sim->rpcPort(), Encoding::Json);
    ASSERT_TRUE(member.login());
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 1000; ++i) {
        holders.push_back(std::make_unique<RawClient>(sim->rpcPort(), Encoding::Json));
        try {
            holders.back()->sendRaw(korvu_wire::encodeFrameHeader(64 * 1024));
        } catch (const std::system_error &) {
            // refused at once: over the connection cap
        }
    }
    EXPECT_LE(sim->connectionCount(ServerKind::Rpc), SimulatorOptions().max_connections);
    EXPECT_EQ(sim->bufferedInputBytes(), 0u);
    EXPECT_EQ(member.call("getRobotNames", Json::array())["result"], Json::array({"robot1"}));
    RawClient script(sim->scriptPort(), Encoding::Json);
    EXPECT_TRUE(script.login());
}

// With 200 idle connections against 128 descriptors the acceptor spun on EMFILE at 100 % of a core.
TEST_F(Hostile, OutOfDescriptorsTheAcceptorBacksOff)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        SimulatorOptions options;
        options.login_deadline = 2s;
        Simulator server(options);
        server.start();
        const int port = server.rpcPort();
        (void)!write(ready[1], &port, sizeof port);
        pause();
        _exit(0);
    }
    int port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    raiseDescriptorLimit();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawClient>(port, Encoding::Json));
    }
    std::this_thread::sleep_for(200ms);
    const long before = cpuTicks(child);
    std::this_thread::sleep_for(1s);
    const long used = cpuTicks(child) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of CPU in one second";
    // The idle peers are shed or closed at the login deadline; a real client gets in.
    const auto from = Clock::now();
    bool logged_in = false;
    while (!logged_in && Clock::now() - from < 30s) {
        try {
            // Shed or closed attempts are expected: no call() here, which reports a closed connection.
            RawClient client(port, Encoding::Json);
            client.send(korvu_wire::makeRequest(1, korvu_wire::kLogin, Json::array({"admin", "admin"})));
            const auto answer = client.receive();
            logged_in = answer && answer->contains("result");
        } catch (const std::system_error &) {
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_TRUE(logged_in);
    std::cout << "CPU while out of descriptors: " << used << " of " << sysconf(_SC_CLK_TCK)
              << " ticks a second; a real client logged in after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count() << " ms"
              << std::endl;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

struct LoopCase {
    const char *what;
    const char *program;
};

// Library calls that loop in C held the only I/O thread: pings waited 27 s, or for ever, and
// SIGTERM no longer ended the process.
TEST_F(Hostile, PingsAreAnsweredAndStopIsHonouredWhileProgramsLoopInC)
{
    const LoopCase cases[] = {
        {"table.concat through __index",
         "t = setmetatable({}, {__index = table.concat})\nwhile true do pcall(table.concat, t, '', 1, 1e15) "
         "end\n"},
        {"table.concat of a million __index calls",
         "t = setmetatable({}, {__index = table.concat})\nwhile true do table.concat(t, '', 1, 1e6 - 1) "
         "end\n"},
        {"plain find of a 1 MB needle in 2 MB",
         "s = ('a'):rep(2e6)\nn = ('a'):rep(1e6 - 1) .. 'b'\nwhile true do s:find(n, 1, true) end\n"},
        {"sort of 2,000 references to a 4 MB string",
         "s = ('m'):rep(4e6)\nt = {}\nfor i = 1, 2000 do t[i] = s end\nwhile true do pcall(table.sort, t) "
         "end\n"},
        {"textmsg of 1 MB texts", "local s = ('m'):rep(1e6)\nwhile true do textmsg(s) end\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        RawClient rpc(sim->rpcPort(), Encoding::Json);
        ASSERT_TRUE(rpc.login());
        ASSERT_TRUE(sim->runProgram(c.program));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(sim->runtimeState(), common_interface::RuntimeState::Running);
        const auto slowest = slowestPing(rpc, 2s);
        EXPECT_LT(slowest, kPingBound) << slowest.count() << " us";
        std::cout << c.what << ": slowest ping " << slowest.count() << " us";
        const auto stopping = Clock::now();
        sim->stop();
        const auto stop_time = Clock::now() - stopping;
        EXPECT_LT(stop_time, kStopBound);
        std::cout << ", stop " << std::chrono::duration_cast<std::chrono::milliseconds>(stop_time).count()
                  << " ms" << std::endl;
        sim.reset();
    }
}

// korvu-sim as a process of its own, on picked ports, its standard error read until it serves.
class SimProcess
{
public:
    SimProcess()
    {
        int err[2];
        if (pipe(err) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(err[1], STDERR_FILENO);
            close(err[0]);
            execl(KORVU_SIM_PROGRAM, KORVU_SIM_PROGRAM, "--port", "0", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(err[1]);
        output = fdopen(err[0], "r");
        char line[512];
        while (output && fgets(line, sizeof line, output)) {
            int base = 0;
            if (std::sscanf(line, "korvu-sim: serving %*d robot(s) on %*s base port %d", &base) == 1) {
                base_port = base;
                break;
            }
        }
        // Reads the rest of the log so that the simulator never blocks writing it.
        drain = std::thread([file = output] {
            char rest[512];
            while (fgets(rest, sizeof rest, file)) {
            }
        });
    }
    ~SimProcess()
    {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (drain.joinable()) {
            drain.join();
        }
        if (output) {
            fclose(output);
        }
    }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Sends SIGTERM and returns how long the process took to end with status 0 (max() otherwise).
    Clock::duration terminate()
    {
        const auto from = Clock::now();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        ended = true;
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return clean ? Clock::now() - from : Clock::duration::max();
    }

    pid_t pid = -1;
    int base_port = 0;

private:
    FILE *output = nullptr;
    std::thread drain;
    bool ended = false;
};

// A textmsg loop took the process from 13 MB to 3.19 GB in 6.5 s, and a client subscribing to the
// messages then to 11 GB; 40 scripts of 15 MiB to 1.38 GB. SIGTERM no longer ended a simulator
// whose program looped in C.
TEST(HostileProcess, ProgramsAndScriptsHoldBoundedMemoryAndSigtermEndsTheSimulator)
{
    SimProcess sim;
    ASSERT_GT(sim.base_port, 0);
    const long base = test_support::residentKib(sim.pid);
    RawClient script(sim.base_port + korvu_wire::kScriptPortOffset, Encoding::Json);
    ASSERT_TRUE(script.login());
    RawClient realtime(sim.base_port + korvu_wire::kRealtimePortOffset, Encoding::MsgPack);
    ASSERT_TRUE(realtime.login());
    const Json textmsg_loop = Json::array({"local s = ('m'):rep(1e6)\nwhile true do textmsg(s) end\n"});
    EXPECT_EQ(script.call(korvu_wire::kSendString, textmsg_loop)["result"], 0);
    std::this_thread::sleep_for(6500ms);
    const long flooded = test_support::residentKib(sim.pid);
    EXPECT_LT(flooded, kRssBoundKib);
    EXPECT_EQ(realtime.call("setTopic", Json::array({false, Json::array({"R1_message"}), 10.0, 0}))["error"],
              nullptr);
    for (int i = 0; i < 20; ++i) {
        realtime.receive();
    }
    const long subscribed = test_support::residentKib(sim.pid);
    EXPECT_LT(subscribed, kRssBoundKib);

    const std::string big = "-- big\nx = 1\n--" + std::string(15u << 20, 'x') + "\n";
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(script.call(korvu_wire::kSendString, Json::array({big}))["result"], 0);
    }
    const long scripted = test_support::residentKib(sim.pid);
    EXPECT_LT(scripted, kRssBoundKib);

    const Json sort_loop =
        Json::array({"s = ('m'):rep(4e6)\nt = {}\nfor i = 1, 2000 do t[i] = s end\nwhile true do "
                     "pcall(table.sort, t) end\n"});
    EXPECT_EQ(script.call(korvu_wire::kSendString, sort_loop)["result"], 0);
    std::this_thread::sleep_for(500ms);
    const auto ending = sim.terminate();
    EXPECT_LT(ending, kStopBound);
    std::cout << "resident: " << base / 1024 << " MiB at start, " << flooded / 1024
              << " MiB under the textmsg loop, " << subscribed / 1024 << " MiB with a subscriber, "
              << scripted / 1024 << " MiB after 40 scripts of 15 MiB; SIGTERM during a sort loop: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(ending).count() << " ms" << std::endl;
}

}  // namespace
}  // namespace temla::korvu_sim
