// What a peer that has not logged in, or keeps failing to, may hold of the simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvu_sim/simulator.h"
#include "korvu_wire/protocol.h"
#include "raw_client.h"

namespace temla::korvu_sim
{
namespace
{

using korvu_wire::Encoding;
using korvu_wire::Json;
using testing_support::RawClient;
using namespace std::chrono_literals;

constexpr auto kWait = 5s;

class PeerBoundsTest : public ::testing::Test
{
protected:
    void start(SimulatorOptions options = {})
    {
        options.log = [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(log_mutex);
            log_lines.push_back(line);
        };
        sim = std::make_unique<Simulator>(std::move(options));
        sim->start();
    }

    // The simulator logs until it has stopped: it goes before the lines it logs to.
    void TearDown() override { sim.reset(); }

    std::vector<std::string> logLines()
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        return log_lines;
    }

    RawClient rpc() { return RawClient(sim->rpcPort(), Encoding::Json); }

    std::unique_ptr<Simulator> sim;
    std::mutex log_mutex;
    std::vector<std::string> log_lines;
};

// A request of about the given size: a ping carrying padding.
std::string paddedPing(size_t bytes)
{
    return korvu_wire::serialize(
        korvu_wire::makeRequest(7, korvu_wire::kPing, Json::array({std::string(bytes, 'x')})),
        Encoding::Json);
}

// A thousand peers sending one frame header each reserved 64 KiB apiece of the shared input budget
// and shut every other peer out. Until it logs in a peer may send only frames up to
// kLoginFrameLimit; after logging in, any frame; after logging out, small ones again.
TEST_F(PeerBoundsTest, InputAllowanceIsSmallUntilLogin)
{
    start();
    struct Case {
        const char *what;
        bool log_in_first;
        size_t frame;
        bool answered;
    };
    const Case cases[] = {
        {"login-sized frame before login", false, kLoginFrameLimit / 2, true},
        {"large frame before login", false, 4 * kLoginFrameLimit, false},
        {"large frame after login", true, 4 * kLoginFrameLimit, true},
    };
    for (const auto &c : cases) {
        RawClient client = rpc();
        if (c.log_in_first) {
            ASSERT_TRUE(client.login()) << c.what;
        }
        client.sendFrame(paddedPing(c.frame));
        if (c.answered) {
            const auto answer = client.receive();
            ASSERT_TRUE(answer) << c.what;
            EXPECT_EQ((*answer)["result"], true) << c.what;
        } else {
            EXPECT_TRUE(client.closedByServer()) << c.what;
        }
    }
    RawClient logged_out = rpc();
    ASSERT_TRUE(logged_out.login());
    EXPECT_EQ(logged_out.call(korvu_wire::kLogout, Json::array())["result"], true);
    logged_out.sendFrame(paddedPing(4 * kLoginFrameLimit));
    EXPECT_TRUE(logged_out.closedByServer());

    // Headers announcing the largest frame no longer take anything from the budget.
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 16; ++i) {
        holders.push_back(std::make_unique<RawClient>(sim->rpcPort(), Encoding::Json));
        holders.back()->sendRaw(korvu_wire::encodeFrameHeader(korvu_wire::kMaxFrameSize));
    }
    for (auto &holder : holders) {
        EXPECT_TRUE(holder->closedByServer());
    }
    EXPECT_EQ(sim->bufferedInputBytes(), 0u);
}

// A peer that sent half a header and went silent was still connected after 70 s.
TEST_F(PeerBoundsTest, PeersThatDoNotLogInAreClosedAtTheDeadline)
{
    SimulatorOptions options;
    options.login_deadline = 300ms;
    start(options);
    RawClient member = rpc();
    ASSERT_TRUE(member.login());
    RawClient silent = rpc();
    silent.sendRaw(std::string("\0\0", 2));
    RawClient logged_out = rpc();
    ASSERT_TRUE(logged_out.login());
    EXPECT_EQ(logged_out.call(korvu_wire::kLogout, Json::array())["result"], true);
    EXPECT_TRUE(silent.closedByServer());
    EXPECT_TRUE(logged_out.closedByServer());
    EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::Rpc) == 1; }, kWait));
    std::this_thread::sleep_for(options.login_deadline);
    EXPECT_EQ(member.call(korvu_wire::kPing, Json::array())["result"], true);
}

TEST_F(PeerBoundsTest, ConnectionsBeyondTheMaximumAreRefused)
{
    SimulatorOptions options;
    options.max_connections = 4;
    start(options);
    std::vector<std::unique_ptr<RawClient>> peers;
    for (int i = 0; i < options.max_connections; ++i) {
        peers.push_back(std::make_unique<RawClient>(sim->rpcPort(), Encoding::Json));
        EXPECT_EQ(peers.back()->call(korvu_wire::kPing, Json::array())["result"], true);
    }
    RawClient refused = rpc();
    EXPECT_TRUE(refused.closedByServer());
    EXPECT_EQ(sim->connectionCount(ServerKind::Rpc), options.max_connections);
    // The cap is per server, and a freed place can be taken again.
    RawClient script(sim->scriptPort(), Encoding::Json);
    EXPECT_TRUE(script.login());
    peers.pop_back();
    ASSERT_TRUE(
        sim->waitFor([&] { return sim->connectionCount(ServerKind::Rpc) < options.max_connections; }, kWait));
    RawClient next = rpc();
    EXPECT_TRUE(next.login());
}

// 8,842 wrong passwords a second were answered, and the right one straight after.
TEST_F(PeerBoundsTest, WrongLoginsAreAnsweredEverLater)
{
    start();
    RawClient guesser = rpc();
    for (int i = 0; i < kFreeLoginFailures; ++i) {
        EXPECT_FALSE(guesser.login("admin", "guess")) << i;
    }
    // Past the free failures each answer waits longer: 1, 2, 4 times the first delay.
    const auto throttled_from = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(guesser.login("admin", "guess")) << i;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - throttled_from, 7 * kFirstLoginDelay);

    // A fresh connection from the same address waits as well (the last failure earned 4 times the
    // first delay); its login clears the address's record, not the guessing connection's.
    RawClient other = rpc();
    const auto fresh_from = std::chrono::steady_clock::now();
    EXPECT_TRUE(other.login());
    EXPECT_GE(std::chrono::steady_clock::now() - fresh_from, 2 * kFirstLoginDelay);

    // A second login sent while one waits is refused unchecked, before the first is answered.
    EXPECT_FALSE(guesser.login("admin", "guess"));
    guesser.send(korvu_wire::makeRequest(501, korvu_wire::kLogin, Json::array({"admin", "admin"})));
    guesser.send(korvu_wire::makeRequest(502, korvu_wire::kLogin, Json::array({"admin", "admin"})));
    const auto first = guesser.receive();
    const auto second = guesser.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["id"], 502);
    EXPECT_EQ((*first)["error"]["code"], korvu_wire::kErrLoginRejected);
    EXPECT_EQ((*second)["id"], 501);
    EXPECT_EQ((*second)["result"], true);
}

TEST_F(PeerBoundsTest, FailedLoginLogsTheConnectionOut)
{
    start();
    RawClient client = rpc();
    ASSERT_TRUE(client.login());
    EXPECT_FALSE(client.login("admin", "wrong"));
    EXPECT_EQ(sim->loginCount(ServerKind::Rpc), 0);
    EXPECT_EQ(client.call("getRobotNames", Json::array())["error"]["code"], korvu_wire::kErrNotLoggedIn);
    EXPECT_TRUE(client.login());
    EXPECT_EQ(sim->loginCount(ServerKind::Rpc), 1);
}

// A user name holding a line feed forged a line of the simulator's log.
TEST_F(PeerBoundsTest, PeerTextsAreEscapedInTheLog)
{
    start();
    RawClient client = rpc();
    EXPECT_FALSE(client.login("x\nrpc login of \"admin\" accepted", "p"));
    EXPECT_FALSE(client.login(std::string(1000, 'n') + "\x1b[2J", "p"));
    bool escaped = false;
    for (const auto &line : logLines()) {
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
        EXPECT_LT(line.size(), 200u) << line;
        escaped = escaped || line.find("x\\x0arpc login of \\x22admin\\x22 accepted") != std::string::npos;
    }
    EXPECT_TRUE(escaped);
}

}  // namespace
}  // namespace temla::korvu_sim
