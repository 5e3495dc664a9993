// Results say what happened: connect succeeds only with answering servers at one address, login only
// with the cache subscribed, and a script the connection cannot carry is refused before it is sent.

#include <QSignalSpy>

#include <asio.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvu_sdk/protocol.h"
#include "korvu_wire/protocol.h"
#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

using temla::korvu_sim::ServerKind;
using Failure = RobotProxy::Failure;

using Results = SimFixture;

// Three listening ports of one base that never accept: the kernel completes every handshake, and
// nothing is ever answered, as with a stopped controller.
class StoppedController
{
public:
    StoppedController()
    {
        for (int attempt = 0; attempt < 50 && listeners.empty(); ++attempt) {
            tryBase();
        }
    }

    bool ready() const { return !listeners.empty(); }
    int basePort() const { return base; }

private:
    void tryBase()
    {
        asio::ip::tcp::acceptor rpc(io, {asio::ip::make_address("127.0.0.1"), 0});
        base = rpc.local_endpoint().port() - temla::korvu_sdk::kRpcPortOffset;
        std::vector<asio::ip::tcp::acceptor> bound;
        bound.push_back(std::move(rpc));
        for (int offset : {temla::korvu_sdk::kRealtimePortOffset, temla::korvu_sdk::kScriptPortOffset}) {
            asio::ip::tcp::acceptor other(io);
            asio::error_code ec;
            const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                                   static_cast<unsigned short>(base + offset));
            other.open(endpoint.protocol(), ec);
            if (!ec) {
                other.bind(endpoint, ec);
            }
            if (!ec) {
                other.listen(asio::socket_base::max_listen_connections, ec);
            }
            if (ec) {
                return;
            }
            bound.push_back(std::move(other));
        }
        listeners = std::move(bound);
    }

    asio::io_context io;
    std::vector<asio::ip::tcp::acceptor> listeners;
    int base = 0;
};

TEST_F(Results, ConnectToAStoppedControllerFails)
{
    StoppedController stopped;
    ASSERT_TRUE(stopped.ready());
    QSignalSpy connected(proxy.get(), &RobotProxy::connected);
    EXPECT_EQ(proxy->connect(QStringLiteral("127.0.0.1"), stopped.basePort()),
              temla::korvu_sdk::kConnectFailed);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_FALSE(proxy->getRpcClient()->hasConnected());
    EXPECT_EQ(proxy->lastError().failure, Failure::ConnectFailed);
    EXPECT_TRUE(proxy->lastError().text.contains("RPC")) << proxy->lastError().text.toStdString();
}

// An address or base port the servers cannot have is named invalid, before anything connects.
TEST_F(Results, InvalidAddressIsSaidToBeInvalid)
{
    struct Case {
        const char *ip;
        int port;
    };
    const Case cases[] = {{"127.0.0.1", 70000}, {"127.0.0.1", 65530}, {"127.0.0.1", -5}, {"", 30000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ip) + ":" + std::to_string(c.port));
        QSignalSpy connected(proxy.get(), &RobotProxy::connected);
        EXPECT_EQ(proxy->connect(QString::fromUtf8(c.ip), c.port), temla::korvu_sdk::kConnectBadAddress);
        const auto error = proxy->lastError();
        EXPECT_EQ(error.failure, Failure::BadAddress);
        EXPECT_EQ(error.code, temla::korvu_sdk::kConnectBadAddress);
        EXPECT_TRUE(error.text.contains("invalid")) << error.text.toStdString();
        EXPECT_FALSE(error.text.contains("reached")) << error.text.toStdString();
        EXPECT_FALSE(proxy->getRpcClient()->hasConnected());
        EXPECT_EQ(connected.count(), 0);
    }
}

// While connected to one controller, connect to another is refused: nothing switches silently, and
// the connection in place keeps working. After disconnectFromServer the other one connects.
TEST_F(Results, ConnectToAnotherAddressWhileConnectedIsRefused)
{
    connectAndLogin();
    temla::korvu_sim::Simulator other;
    other.start();
    QSignalSpy connected(proxy.get(), &RobotProxy::connected);
    EXPECT_EQ(proxy->connect(host(), other.basePort()), RobotProxy::kConnectedElsewhere);
    EXPECT_EQ(proxy->lastError().failure, Failure::ConnectedElsewhere);
    EXPECT_EQ(proxy->lastError().code, RobotProxy::kConnectedElsewhere);
    EXPECT_TRUE(proxy->lastError().text.contains(QString::number(other.basePort())));
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(other.connectionCount(ServerKind::All), 0);
    EXPECT_TRUE(proxy->hasConnected());
    EXPECT_EQ(proxy->login("admin", "admin"), 0) << proxy->lastError().text.toStdString();
    EXPECT_EQ(proxy->connect(host(), sim->basePort()), 0) << "the same address is still fine";

    proxy->disconnectFromServer();
    EXPECT_EQ(proxy->connect(host(), other.basePort()), 0);
    EXPECT_EQ(proxy->login("admin", "admin"), 0) << proxy->lastError().text.toStdString();
    EXPECT_TRUE(other.waitForLogins(1, std::chrono::seconds(5)));
    proxy.reset();
    other.stop();
}

// The cache's realtime channels are part of the login: with no channel left for them, login fails.
TEST_F(Results, LoginFailsWhenTheRealtimeStateIsNotSubscribed)
{
    proxy->setRequestTimeout(5000);
    ASSERT_EQ(proxy->connect(host(), sim->basePort()), 0);
    auto rtde = proxy->getRtdeClient();
    ASSERT_EQ(rtde->login("admin", "admin"), 0);
    // Every channel but one is taken: the robot messages get the last one, the cache none.
    for (int taken = 0; taken < temla::korvu_wire::kMaxChannels - 1; ++taken) {
        ASSERT_GE(rtde->setTopic(false, {"runtime_state"}, 1.0, 0), 0);
    }
    QSignalSpy logined(proxy.get(), &RobotProxy::logined);
    EXPECT_EQ(proxy->login("admin", "admin"), -1);
    EXPECT_EQ(proxy->lastError().failure, Failure::NoStateChannel);
    EXPECT_EQ(proxy->lastError().code, temla::korvu_sdk::kTopicRejected);
    EXPECT_EQ(logined.count(), 0);
    EXPECT_TRUE(LogCapture::contains("Subscribe to realtime state FAILED"));
}

// A script beyond the frame limit is refused before it is sent; the connection stays and takes the
// next script. A lost script connection is reported like any other.
TEST_F(Results, OversizedScriptIsRefusedAndALostScriptConnectionReported)
{
    connectAndLogin();
    SignalRecorder recorder(proxy.get(), Qt::QueuedConnection);
    EXPECT_EQ(proxy->sendScript(std::string(17u << 20, 'x')), temla::korvu_sdk::kScriptTooLarge);
    EXPECT_EQ(proxy->lastError().failure, Failure::ScriptNotSent);
    EXPECT_EQ(proxy->lastError().code, temla::korvu_sdk::kScriptTooLarge);
    EXPECT_TRUE(proxy->getScriptClient()->hasConnected());
    EXPECT_EQ(proxy->sendScript("x = 1"), 0);
    ASSERT_TRUE(sim->waitForScripts(1, std::chrono::seconds(5)));
    EXPECT_TRUE(recorder.named("disconnected").empty());

    sim->dropConnections(ServerKind::Script);
    ASSERT_TRUE(waitUntil([&] { return recorder.named("disconnected").size() == 1; }));
    EXPECT_EQ(recorder.named("logined").size(), 1u);
}

}  // namespace
}  // namespace proxy_test
