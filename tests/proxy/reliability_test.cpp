// Faults a controller can cause: failing and stalled requests during login and selection, a peer
// that stops answering while the proxy is destroyed, repeated losses and reconnections, and the
// reasons the proxy gives for a failure.

#include <QDir>

#include <atomic>
#include <iostream>

#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

using temla::korvu_sim::ServerKind;
using Failure = RobotProxy::Failure;

using Reliability = SimFixture;

// The controller fails one of the requests the login refresh starts with; login reports it and
// throws nothing.
TEST_F(Reliability, LoginRefreshFailuresAreReturnedNotThrown)
{
    struct Case {
        const char *method;
        int code;  // 0: the method stalls past the request bound instead
    };
    const Case cases[] = {{"getRobotNames", -32603},
                          {"RuntimeMachine.getStatus", -32603},
                          {"getRobotNames", 0},
                          {"RuntimeMachine.getStatus", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.code));
        ASSERT_EQ(proxy->connect(host(), sim->basePort()), 0);
        proxy->setRequestTimeout(c.code == 0 ? 100 : 5000);
        if (c.code != 0) {
            sim->failMethod(c.method, c.code, "controller fault");
        } else {
            sim->stallMethod(c.method, std::chrono::milliseconds(400));
        }
        int result = 0;
        EXPECT_NO_THROW(result = proxy->login("admin", "admin"));
        EXPECT_EQ(result, -1);
        EXPECT_EQ(proxy->lastError().failure, Failure::RefreshFailed);
        EXPECT_EQ(proxy->lastError().code,
                  c.code != 0 ? c.code : temla::common_interface::error_code::kTimeout);
        sim->clearMethodFaults();
        proxy->disconnectFromServer();
    }
}

// The fieldbus registers cannot be read once the robot is selected: the selection still ends
// complete, with both fieldbuses taken as disconnected.
TEST_F(Reliability, SelectionCompletesWhenTheFieldbusRegistersFail)
{
    connectAndLogin();
    sim->failMethod("RegisterControl.getBool", -32603, "controller fault");
    sim->failMethod("RegisterControl.getInt32", -32603, "controller fault");
    SignalRecorder recorder(proxy.get());
    int result = -1;
    EXPECT_NO_THROW(result = proxy->selectRobot(1));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(proxy->hasLogined());
    EXPECT_EQ(proxy->getRobotIndex(), 1);
    EXPECT_EQ(proxy->getRealTimeState()->getRobotIndex(), 1);
    ASSERT_EQ(recorder.named("sigEipConnectionStatusChanged").size(), 1u);
    EXPECT_EQ(recorder.named("sigEipConnectionStatusChanged")[0].args, (QVariantList{0}));
    EXPECT_EQ(proxy->lastError().failure, Failure::FieldbusUnreadable);
    EXPECT_EQ(proxy->lastError().code, -32603);
}

// Operations that return values keep returning them while the controller is gone.
TEST_F(Reliability, OperationsKeepTheirConventionWithoutAController)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    sim->stop();
    ASSERT_TRUE(waitUntil([&] { return !proxy->getRpcClient()->hasConnected(); }));
    auto state = proxy->getRealTimeState();
    EXPECT_NO_THROW(EXPECT_TRUE(proxy->getAxisNames().empty()));
    EXPECT_NO_THROW(proxy->getDH(true));
    EXPECT_NO_THROW(EXPECT_EQ(proxy->selectRobot(1), 0));
    EXPECT_NO_THROW(EXPECT_EQ(proxy->login("admin", "admin"), -1));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateRobotInformationOnLogin(), 0));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateRobotInformationOnPoweron(0), 0));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateOperationMode(0), 0));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateIsLinkModeEnabled(0), 0));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateGravity(0), 0));
    EXPECT_NO_THROW(EXPECT_EQ(state->updateHDParamOnRobotTypeChanged(0), 0));
    EXPECT_NO_THROW(state->updateModbusSignalNames());
    EXPECT_NO_THROW(EXPECT_NE(state->configSubscribe(), 0));
    EXPECT_NO_THROW(EXPECT_NE(proxy->sendScript("x = 1"), 0));
    EXPECT_NO_THROW(state->getTcpForce({1.0, 2.0}));
}

// After a reconnection the robot must be selected again before hasLogined() says yes.
TEST_F(Reliability, FreshConnectionStartsUnselected)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    ASSERT_TRUE(proxy->hasLogined());
    sim->dropConnections(ServerKind::Rpc);
    ASSERT_TRUE(waitUntil([&] { return !proxy->getRpcClient()->hasConnected(); }));
    ASSERT_EQ(proxy->connect(host(), sim->basePort()), 0);
    ASSERT_EQ(proxy->login("admin", "admin"), 0);
    EXPECT_FALSE(proxy->hasLogined()) << "nothing selected on the new connection";
    EXPECT_EQ(proxy->getRobotIndex(), -1);
    ASSERT_EQ(proxy->selectRobot(0), 0);
    EXPECT_TRUE(proxy->hasLogined());
}

// A controller that no longer answers does not hold up destruction: the proxy is gone while the
// controller still holds both log-out answers back. Waiting for them (within the realtime client's
// 3 s and the RPC client's 5 s) would find them sent. The teardown benchmark measures destruction.
TEST_F(Reliability, DestructionDoesNotWaitForASilentController)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    sim->stallMethod("logout", std::chrono::seconds(2));
    proxy.reset();
    EXPECT_TRUE(sim->waitFor([&] { return sim->heldAnswers() == 2; }, std::chrono::seconds(1)))
        << sim->heldAnswers() << " log-out answers held back";
    sim->clearMethodFaults();
}

// Why connect and login failed, for each way they fail.
TEST_F(Reliability, LastErrorNamesTheReasonOfEveryFailingConnectAndLogin)
{
    struct Case {
        const char *name;
        std::function<int(RobotProxy &, temla::korvu_sim::Simulator &)> run;
        int result;
        Failure failure;
        int code;
        const char *text_part;
    };
    const auto connect_and = [this](int (*then)(RobotProxy &, temla::korvu_sim::Simulator &)) {
        return [this, then](RobotProxy &p, temla::korvu_sim::Simulator &s) {
            p.setRequestTimeout(5000);
            if (p.connect(host(), s.basePort()) != 0) {
                return 99;
            }
            return then(p, s);
        };
    };
    const Case cases[] = {
        {"login before connect", [](RobotProxy &p, auto &) { return p.login("admin", "admin"); }, -1,
         Failure::NotConnected, 0, "connect"},
        {"no server at the port", [](RobotProxy &p, auto &) { return p.connect("127.0.0.1", 1); },
         temla::korvu_sdk::kConnectFailed, Failure::ConnectFailed, temla::korvu_sdk::kConnectFailed, ":5"},
        {"unusable port", [](RobotProxy &p, auto &) { return p.connect("127.0.0.1", 70000); },
         temla::korvu_sdk::kConnectBadAddress, Failure::BadAddress, temla::korvu_sdk::kConnectBadAddress,
         "invalid"},
        {"wrong password", connect_and([](RobotProxy &p, auto &) { return p.login("admin", "wrong"); }), -1,
         Failure::LoginRejected, -201, "login refused"},
        {"login unanswered", connect_and([](RobotProxy &p, auto &s) {
             p.setRequestTimeout(100);
             s.stallMethod("login", std::chrono::milliseconds(400));
             return p.login("admin", "admin");
         }),
         -1, Failure::NoAnswer, temla::common_interface::error_code::kTimeout, "RPC"},
        {"robot list unreadable", connect_and([](RobotProxy &p, auto &s) {
             s.failMethod("getRobotNames", -32603, "controller fault");
             return p.login("admin", "admin");
         }),
         -1, Failure::RefreshFailed, -32603, "controller fault"},
        {"no channel for the messages", connect_and([](RobotProxy &p, auto &) {
             auto rtde = p.getRtdeClient();
             rtde->login("admin", "admin");
             while (rtde->setTopic(false, {"runtime_state"}, 1.0, 0) >= 0) {
             }
             return p.login("admin", "admin");
         }),
         -1, Failure::NoMessageChannel, temla::korvu_sdk::kTopicRejected, "channel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startSim();
        EXPECT_EQ(c.run(*proxy, *sim), c.result);
        const auto error = proxy->lastError();
        EXPECT_EQ(error.failure, c.failure);
        EXPECT_EQ(error.code, c.code);
        EXPECT_TRUE(error.text.contains(QString::fromUtf8(c.text_part))) << error.text.toStdString();
        sim->clearMethodFaults();
        proxy.reset();
        sim->stop();
    }
}

// The application's request bound survives the library's own slow request.
TEST_F(Reliability, ApplicationTimeoutSurvivesTheModbusRefresh)
{
    EXPECT_EQ(proxy->requestTimeout(), 100) << "the library's default";
    connectAndLogin();
    proxy->setRequestTimeout(700);
    sim->stallMethod("RegisterControl.modbusGetSignalNames", std::chrono::milliseconds(900));
    proxy->getRealTimeState()->updateModbusSignalNames();
    EXPECT_EQ(proxy->requestTimeout(), 700) << "put back after the slow request";
    sim->clearMethodFaults();
    proxy->getRealTimeState()->updateModbusSignalNames();
    EXPECT_EQ(proxy->requestTimeout(), 700);
}

int countEntries(const char *dir)
{
    return static_cast<int>(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Any server dropped alone, or all of them, then connect + login + selectRobot as the documentation
// says: one popup per message, one frame per channel, and no channel, thread or descriptor left over.
TEST_F(Reliability, ReconnectionCyclesLeaveOneSubscriptionEach)
{
    startSim(1);
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    SignalRecorder recorder(proxy.get(), Qt::QueuedConnection);
    const auto frames_per_step = [&] {
        const auto before = sim->framesSent();
        sim->step();
        return sim->framesSent() - before;
    };
    const auto popup_round_trip = [&](int expected) {
        sim->injectMessage(message(1, 1, "robot1", {"title", "text", "0"}));
        sim->step();
        return waitUntil(
            [&] { return recorder.named("popup").size() == static_cast<std::size_t>(expected); });
    };
    ASSERT_TRUE(popup_round_trip(1));
    const auto channels = frames_per_step();
    int threads = 0;
    int descriptors = 0;
    const ServerKind kinds[] = {ServerKind::Rpc, ServerKind::Realtime, ServerKind::Script, ServerKind::All};
    constexpr int k_cycles = 100;
    for (int cycle = 0; cycle < k_cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        const ServerKind kind = kinds[cycle % 4];
        sim->dropConnections(kind);
        // Each client notices the drop on its own thread; reconnect once all the dropped ones have.
        ASSERT_TRUE(waitUntil([&] {
            const bool rpc = kind != ServerKind::Rpc && kind != ServerKind::All;
            const bool rtde = kind != ServerKind::Realtime && kind != ServerKind::All;
            const bool script = kind != ServerKind::Script && kind != ServerKind::All;
            return proxy->getRpcClient()->hasConnected() == rpc &&
                   proxy->getRtdeClient()->hasConnected() == rtde &&
                   proxy->getScriptClient()->hasConnected() == script;
        }));
        ASSERT_EQ(proxy->connect(host(), sim->basePort()), 0);
        ASSERT_EQ(proxy->login("admin", "admin"), 0) << proxy->lastError().text.toStdString();
        ASSERT_EQ(proxy->selectRobot(0), 0);
        ASSERT_TRUE(proxy->hasLogined());
        ASSERT_TRUE(popup_round_trip(cycle + 2));
        ASSERT_EQ(frames_per_step(), channels);
        if (cycle == 3) {
            threads = countEntries("/proc/self/task");
            descriptors = countEntries("/proc/self/fd");
        }
    }
    // Let late queued signals arrive: still one popup per message.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.named("popup").size(), static_cast<std::size_t>(k_cycles + 1));
    EXPECT_LE(countEntries("/proc/self/task"), threads + 1);
    EXPECT_LE(countEntries("/proc/self/fd"), descriptors + 1);
    std::cout << "[ " << channels << " channels, " << threads << " threads, " << descriptors
              << " descriptors after cycle 4; " << countEntries("/proc/self/task") << " threads, "
              << countEntries("/proc/self/fd") << " descriptors after " << k_cycles << " ]" << std::endl;
}

}  // namespace
}  // namespace proxy_test
