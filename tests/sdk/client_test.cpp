// The clients against a bare in-test server: results, errors, timeouts and every kind of broken
// connection, which must end in event 1 with the client reusable.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_server.h"
#include "korvu_sdk/korvu_sdk.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/values.h"
#include "test_support/exception_code.h"
#include "test_support/wait.h"

namespace
{

namespace wire = temla::korvu_wire;
namespace error_code = temla::common_interface::error_code;
using namespace std::chrono_literals;
using temla::common_interface::KorvuException;
using temla::korvu_sdk::InputParser;
using temla::korvu_sdk::RpcClient;
using temla::korvu_sdk::RtdeClient;
using temla::korvu_sdk::ScriptClient;
using test_support::codeOf;
using test_support::waitUntil;
using Json = wire::Json;

// Counts the clients' events, with kEventConnectionLost in lost and everything else in other. The
// counters are atomic because the handler runs on the client's threads while the test polls them.
// Tests reset lost to 0 between rounds.
struct Events {
    std::atomic<int> lost{0};
    std::atomic<int> other{0};
    std::function<void(int)> handler()
    {
        return [this](int event) { (event == temla::korvu_sdk::kEventConnectionLost ? lost : other)++; };
    }
};

// Binding port 0 lets the system pick a free port. The acceptor closes on return, so nothing
// listens there and a connect to that port is refused.
int unusedPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

TEST(Clients, WithoutConnectionNothingThrowsExceptTheApi)
{
    RpcClient rpc(0);
    RtdeClient rtde(0);
    ScriptClient script(0);
    const int port = unusedPort();
    // connect reports failures as return codes. A refused port and an unresolvable host give
    // kConnectFailed, while port 0 and 70000, which no TCP connection can use, give
    // kConnectBadAddress.
    EXPECT_EQ(rpc.connect("127.0.0.1", port), temla::korvu_sdk::kConnectFailed);
    EXPECT_EQ(rtde.connect("127.0.0.1", 0), temla::korvu_sdk::kConnectBadAddress);
    EXPECT_EQ(script.connect("127.0.0.1", 70000), temla::korvu_sdk::kConnectBadAddress);
    // Names under .invalid never resolve, so this exercises the failure of the resolver path.
    EXPECT_EQ(rpc.connect("no such host.invalid", port), temla::korvu_sdk::kConnectFailed);

    EXPECT_FALSE(rpc.hasConnected());
    EXPECT_FALSE(rpc.hasLogined());
    EXPECT_EQ(rpc.login("u", "p"), temla::korvu_sdk::kLoginNotConnected);
    // Unlike connect and login, API calls report the missing connection by throwing, with
    // kNotConnected as the code.
    EXPECT_EQ(codeOf([&] { rpc.getRobotNames(); }), error_code::kNotConnected);
    EXPECT_EQ(codeOf([&] { rpc.getRobotInterface("r")->getRobotConfig()->getDof(); }),
              error_code::kNotConnected);
    EXPECT_EQ(codeOf([&] { rpc.getRegisterControl()->getBool("x", false); }), error_code::kNotConnected);
    // Without a connection, logout and disconnect do nothing and return 0.
    EXPECT_EQ(rpc.logout(), 0);
    EXPECT_EQ(rpc.disconnect(), 0);

    // The realtime client answers with an empty map and status codes rather than throwing.
    EXPECT_TRUE(rtde.getOutputMaps().empty());
    EXPECT_EQ(rtde.setTopic(false, {"x"}, 1.0, 0), temla::korvu_sdk::kTopicNotConnected);
    EXPECT_EQ(rtde.subscribe(0, [](InputParser &) {}), temla::korvu_sdk::kSubscribeNotConnected);
    EXPECT_EQ(rtde.logout(), 0);
    EXPECT_EQ(rtde.disconnect(), 0);

    EXPECT_EQ(script.sendString("x"), temla::korvu_sdk::kScriptNotConnected);
    EXPECT_EQ(script.logout(), 0);
    EXPECT_EQ(script.disconnect(), 0);
}

// A numeric address is connected to directly, a host name through the resolver: both reach the server.
TEST(Clients, ConnectByNumericAddressAndByHostName)
{
    FakeServer server(wire::Encoding::Json);
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        RpcClient rpc;
        ASSERT_EQ(rpc.connect(host, server.port()), 0);
        ASSERT_EQ(rpc.login("u", "p"), 0);
        EXPECT_EQ(rpc.disconnect(), 0);
    }
}

// The fixture holds one JSON fake server and an RPC client connected to it but not logged in;
// tests call login() when they need a session.
class RpcAgainstFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rpc.setEventHandler(events.handler());
        // The event handler is set before connect so that no event of this connection is missed.
        ASSERT_EQ(rpc.connect("127.0.0.1", server.port()), 0);
    }

    void login() { ASSERT_EQ(rpc.login("u", "p"), 0); }

    // Answers getDof with 6 and everything else as the default handler does.
    void answerDof()
    {
        // Requests other than getDof, login and logout get no reply and would run into the request
        // time-out.
        server.setHandler([](FakeServer &s, const wire::Envelope &request) {
            if (request.method == "RobotConfig.getDof") {
                s.reply(request.id, 6);
            } else if (request.method == "login" || request.method == "logout") {
                s.reply(request.id, true);
            }
        });
    }

    FakeServer server{wire::Encoding::Json};
    RpcClient rpc{0};
    Events events;
};

TEST_F(RpcAgainstFake, ApiNeedsLoginAndSendsRobotScopedParams)
{
    Json params;
    server.setHandler([&params](FakeServer &s, const wire::Envelope &request) {
        if (request.method == "login") {
            s.reply(request.id, true);
        } else if (request.method == "RobotConfig.getHardwareCustomParameters") {
            params = request.params;
            s.reply(request.id, "LEGACY");
        }
    });
    EXPECT_EQ(rpc.login("u", "p"), 0);
    EXPECT_TRUE(rpc.hasLogined());
    EXPECT_EQ(rpc.getRobotInterface("rob1")->getRobotConfig()->getHardwareCustomParameters("key"), "LEGACY");
    // The robot name comes first in the parameters, followed by the call's own arguments.
    EXPECT_EQ(params, Json::array({"rob1", "key"}));
}

TEST_F(RpcAgainstFake, CallsBeforeLoginRaiseNotLoggedIn)
{
    EXPECT_TRUE(rpc.hasConnected());
    EXPECT_FALSE(rpc.hasLogined());
    EXPECT_EQ(codeOf([&] { rpc.getRobotNames(); }), error_code::kNotLoggedIn);
}

TEST_F(RpcAgainstFake, RejectedLoginReturnsRejected)
{
    server.setHandler(
        [](FakeServer &s, const wire::Envelope &request) { s.replyError(request.id, -201, "bad"); });
    // An error in answer to login counts as a rejection: the connection stays and only the login
    // fails.
    EXPECT_EQ(rpc.login("u", "wrong"), temla::korvu_sdk::kLoginRejected);
    EXPECT_FALSE(rpc.hasLogined());
    EXPECT_TRUE(rpc.hasConnected());
}

// The login result is `true`; any other answer is a protocol fault that drops the connection.
TEST_F(RpcAgainstFake, LoginAnswerOtherThanTrueIsAProtocolFault)
{
    // Only the JSON value true counts as a successful login. false, null, the string "true", 1, an
    // empty object and an array holding true each count as no answer and end the connection.
    const std::vector<Json> answers = {false, nullptr, "true", 1, Json::object(), Json::array({true})};
    // Counts the connections the server has accepted; each reconnect adds one, and waitForClients
    // confirms the new one arrived before the next answer is tried.
    int expected_clients = 1;
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.dump());
        server.setHandler(
            [answer](FakeServer &s, const wire::Envelope &request) { s.reply(request.id, answer); });
        EXPECT_EQ(rpc.login("u", "p"), temla::korvu_sdk::kLoginNoAnswer);
        EXPECT_FALSE(rpc.hasLogined());
        EXPECT_TRUE(waitUntil([&] { return events.lost == 1; }));
        EXPECT_FALSE(rpc.hasConnected());
        events.lost = 0;
        // The server drops its end of the broken connection before the client connects again.
        server.closeClient();
        ASSERT_EQ(rpc.connect("127.0.0.1", server.port()), 0);
        ASSERT_TRUE(server.waitForClients(++expected_clients));
    }
}

TEST_F(RpcAgainstFake, LoginFailureKeepsTheServersReasonAndTheBoundReadsBack)
{
    EXPECT_EQ(rpc.lastLoginFailure().code, 0);
    server.setHandler([](FakeServer &s, const wire::Envelope &request) {
        s.replyError(request.id, -201, "login refused");
    });
    EXPECT_EQ(rpc.login("u", "wrong"), temla::korvu_sdk::kLoginRejected);
    // lastLoginFailure keeps the code and message of the server's error, and it starts out with
    // code 0.
    EXPECT_EQ(rpc.lastLoginFailure().code, -201);
    EXPECT_EQ(rpc.lastLoginFailure().message, "login refused");

    EXPECT_EQ(rpc.requestTimeout(), temla::korvu_sdk::kDefaultRequestTimeoutMs);
    rpc.setRequestTimeout(250);
    EXPECT_EQ(rpc.requestTimeout(), 250);
    // A zero time-out is raised to the minimum of 1.
    rpc.setRequestTimeout(0);
    EXPECT_EQ(rpc.requestTimeout(), 1);
}

TEST_F(RpcAgainstFake, BoundedLogoutDoesNotWaitTheRequestBound)
{
    login();
    server.setHandler([](FakeServer &s, const wire::Envelope &request) {
        if (request.method != "logout") {
            s.reply(request.id, true);
        }
    });
    // Longer than the test's time-out: waiting for the request bound would fail the test.
    rpc.setRequestTimeout(3600 * 1000);
    // logout(20) waits at most 20 ms for the unanswered logout, and the client still ends up
    // logged out but connected.
    EXPECT_EQ(rpc.logout(20), 0);
    EXPECT_FALSE(rpc.hasLogined());
    EXPECT_TRUE(rpc.hasConnected());
    EXPECT_EQ(server.methods().back(), "logout");
}

TEST_F(RpcAgainstFake, ServerErrorsBecomeExceptionsWithTheirCode)
{
    login();
    server.setHandler([](FakeServer &s, const wire::Envelope &request) {
        // An error envelope carrying a data object: the exception keeps its code, its message and
        // the data as JSON text.
        s.send(wire::makeError(request.id, -202, "unknown robot", {{"robot", "x"}}));
    });
    try {
        rpc.getRobotInterface("x")->getRobotState()->getRobotModeType();
        FAIL() << "no exception";
    } catch (const KorvuException &e) {
        EXPECT_EQ(e.code(), -202);
        EXPECT_STREQ(e.what(), "unknown robot");
        EXPECT_EQ(Json::parse(e.data())["robot"], "x");
    }
    // A server error answers the request and leaves the session logged in, unlike a protocol
    // fault.
    EXPECT_TRUE(rpc.hasLogined());
}

TEST_F(RpcAgainstFake, UnansweredRequestTimesOutAndTheClientStaysUsable)
{
    login();
    server.setHandler([](FakeServer &, const wire::Envelope &) {});
    rpc.setRequestTimeout(150);
    // The unanswered call throws kTimeout after 150 ms, without logging out or dropping the
    // connection.
    EXPECT_EQ(codeOf([&] { rpc.getRobotNames(); }), error_code::kTimeout);
    EXPECT_TRUE(rpc.hasLogined());

    // A late reply to the timed-out request is dropped; the next request gets its own answer.
    server.reply(1, Json::array({"late"}));
    answerDof();
    EXPECT_EQ(rpc.getRobotInterface("r")->getRobotConfig()->getDof(), 6);
    // No connection loss follows, because the late reply was dropped rather than treated as a
    // protocol fault.
    EXPECT_EQ(events.lost, 0);
}

TEST_F(RpcAgainstFake, IllTypedResultRaisesProtocolAndDropsTheConnection)
{
    login();
    server.setHandler([](FakeServer &s, const wire::Envelope &request) { s.reply(request.id, "six"); });
    // getDof expects an integer. A string result is a protocol fault: it throws kProtocol and also
    // drops the connection, which is reported as event 1.
    EXPECT_EQ(codeOf([&] { rpc.getRobotInterface("r")->getRobotConfig()->getDof(); }), error_code::kProtocol);
    EXPECT_TRUE(waitUntil([&] { return events.lost == 1; }));
    EXPECT_FALSE(rpc.hasConnected());
}

TEST_F(RpcAgainstFake, DeliberateDisconnectRaisesNoEvent)
{
    login();
    EXPECT_EQ(rpc.logout(), 0);
    EXPECT_FALSE(rpc.hasLogined());
    EXPECT_EQ(rpc.disconnect(), 0);
    EXPECT_FALSE(rpc.hasConnected());
    // After a deliberate disconnect, the server closing its side raises no event, and a second
    // disconnect still returns 0.
    server.closeClient();
    EXPECT_EQ(rpc.disconnect(), 0);
    std::this_thread::sleep_for(50ms);  // nothing to wait for: an event would arrive within this time
    EXPECT_EQ(events.lost, 0);
}

// Every way a connection can break: the client reports event 1 once, fails the waiting request,
// and connects and logs in again afterwards.
TEST_F(RpcAgainstFake, EveryBrokenConnectionRaisesEventOneAndAllowsReconnect)
{
    // Each fault breaks the connection at the frame level in its own way: a closed socket, a frame
    // whose payload is no valid message, a length one past kMaxFrameSize, the largest length a
    // header can hold, valid JSON that is no envelope, a zero-length frame, and arrays nested 5000
    // deep.
    const std::vector<std::pair<std::string, std::function<void(FakeServer &)>>> faults = {
        {"peer close", [](FakeServer &s) { s.closeClient(); }},
        {"garbage bytes", [](FakeServer &s) { s.sendRaw(std::string("\x00\x00\x00\x05garbage!!", 13)); }},
        {"oversized frame",
         [](FakeServer &s) { s.sendRaw(wire::encodeFrameHeader(wire::kMaxFrameSize + 1)); }},
        {"largest length", [](FakeServer &s) { s.sendRaw("\xff\xff\xff\xff"); }},
        {"not an envelope",
         [](FakeServer &s) {
             s.send(Json::array({1, 2}));
         }},
        {"empty frame", [](FakeServer &s) { s.sendRaw(std::string(4, '\0')); }},
        {"deep nesting",
         [](FakeServer &s) {
             const std::string deep = std::string(5000, '[') + std::string(5000, ']');
             s.sendRaw(wire::encodeFrameHeader(deep.size()) + deep);
         }},
    };
    int expected_clients = 1;
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.first);
        login();
        server.setHandler([](FakeServer &, const wire::Envelope &) {});
        // Ten seconds is far longer than the wait for the fault, so the pending call can only end
        // through the lost connection, not by timing out.
        rpc.setRequestTimeout(10000);
        std::atomic<int> pending_code{0};
        // The call blocks until the fault arrives, so it runs on its own thread while the test
        // injects the fault.
        std::thread caller([&] { pending_code = codeOf([&] { rpc.getRobotNames(); }); });
        // Injecting the fault only after the server has seen the request makes it hit a request
        // that is still pending.
        ASSERT_TRUE(waitUntil([&] { return server.methods().back() == "getRobotNames"; }));
        fault.second(server);
        caller.join();
        EXPECT_EQ(pending_code, error_code::kConnectionLost);
        EXPECT_TRUE(waitUntil([&] { return events.lost == 1; }));
        EXPECT_FALSE(rpc.hasConnected());
        events.lost = 0;

        // Restores a handler that answers login, which login() needs at the start of the next
        // round and after the loop.
        server.setHandler([](FakeServer &s, const wire::Envelope &request) {
            if (request.method == "login") {
                s.reply(request.id, true);
            }
        });
        server.closeClient();
        ASSERT_EQ(rpc.connect("127.0.0.1", server.port()), 0);
        ASSERT_TRUE(server.waitForClients(++expected_clients));
    }
    // After the last reconnect the client can log in, and no stray event has arrived.
    login();
    EXPECT_EQ(events.lost, 0);
}

class RtdeAgainstFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every request goes to handle, which plays a controller with three outputs.
        server.setHandler([this](FakeServer &s, const wire::Envelope &request) { handle(s, request); });
        rtde.setEventHandler(events.handler());
        // Collects the client's log lines for logged; the mutex guards log against the client's
        // threads.
        rtde.setLogHandler([this](int level, const char *, int, const std::string &message) {
            std::lock_guard<std::mutex> lock(log_mutex);
            log.emplace_back(level, message);
        });
        ASSERT_EQ(rtde.connect("127.0.0.1", server.port()), 0);
        ASSERT_EQ(rtde.login("u", "p"), 0);
    }

    void handle(FakeServer &s, const wire::Envelope &request)
    {
        if (request.method == "login") {
            s.reply(request.id, true);
        } else if (request.method == "getOutputMaps") {
            s.reply(request.id, Json{{"counter", 1}, {"flag", 0}, {"joints", 4}});
        } else if (request.method == "setTopic") {
            // In setTopic, parameter 1 holds the output names and parameter 3 the channel. Each
            // name maps to the type number that getOutputMaps reports for it, and an unknown name
            // fails the whole request with -203.
            const auto &names = request.params.at(1);
            Json types = Json::array();
            for (const auto &name : names) {
                if (name == "counter") {
                    types.push_back(1);
                } else if (name == "flag") {
                    types.push_back(0);
                } else if (name == "joints") {
                    types.push_back(4);
                } else {
                    s.replyError(request.id, -203, "unknown output");
                    return;
                }
            }
            // The reply echoes the requested channel with one type per name, in the order asked.
            s.reply(request.id, Json{{"channel", request.params.at(3)}, {"types", types}});
        }
    }

    void sendFrame(int channel, Json values)
    {
        // A frame is a notification, not a reply: it carries the channel and the values in topic
        // order.
        server.send(
            wire::makeNotification("frame", Json{{"channel", channel}, {"values", std::move(values)}}));
    }

    // Tells whether any collected log line contains part.
    bool logged(const std::string &part)
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        for (const auto &line : log) {
            if (line.second.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    FakeServer server{wire::Encoding::MsgPack};
    RtdeClient rtde{0};
    Events events;
    std::mutex log_mutex;
    std::vector<std::pair<int, std::string>> log;
};

TEST_F(RtdeAgainstFake, BoundedLogoutDoesNotWaitTheRequestBound)
{
    // The fixture's server never answers a logout. Longer than the test's time-out: waiting for the
    // request bound would fail the test.
    rtde.setRequestTimeout(3600 * 1000);
    EXPECT_EQ(rtde.requestTimeout(), 3600 * 1000);
    EXPECT_EQ(rtde.logout(20), 0);
    EXPECT_FALSE(rtde.hasLogined());
}

TEST_F(RtdeAgainstFake, TopicsSubscriptionsAndFramesInOrder)
{
    EXPECT_EQ(rtde.getOutputMaps(), (std::map<std::string, int>{{"counter", 1}, {"flag", 0}, {"joints", 4}}));
    // An unknown output name is rejected by the server's error.
    EXPECT_EQ(rtde.setTopic(false, {"nope"}, 10.0, 0), temla::korvu_sdk::kTopicRejected);
    // The fake ignores the first parameter and would accept these names, so this rejection comes
    // from the client itself.
    EXPECT_EQ(rtde.setTopic(true, {"counter"}, 10.0, 0), temla::korvu_sdk::kTopicRejected);
    // Subscribing needs a topic on that channel first.
    EXPECT_EQ(rtde.subscribe(2, [](InputParser &) {}), temla::korvu_sdk::kSubscribeNoTopic);
    // On success setTopic returns the channel.
    ASSERT_EQ(rtde.setTopic(false, {"counter", "flag"}, 10.0, 2), 2);

    std::mutex mutex;
    std::vector<int> seen;
    ASSERT_EQ(rtde.subscribe(2,
                             [&](InputParser &p) {
                                 // Values are popped in topic order: counter as int32, then flag
                                 // as bool.
                                 const int value = p.popInt32();
                                 EXPECT_TRUE(p.popBool());
                                 std::lock_guard<std::mutex> lock(mutex);
                                 seen.push_back(value);
                             }),
              0);
    for (int i = 0; i < 500; ++i) {
        sendFrame(2, {i, true});
    }
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() == 500;
    }));
    // The 500 frames sent in order must each arrive once, in the same order.
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(seen[i], i);
    }

    // A second subscription of the channel replaces the first.
    std::atomic<int> replaced{0};
    ASSERT_EQ(rtde.subscribe(2, [&](InputParser &) { ++replaced; }), 0);
    sendFrame(2, {1, true});
    EXPECT_TRUE(waitUntil([&] { return replaced == 1; }));
    // The first subscriber saw nothing more, which shows the second subscription replaced it.
    EXPECT_EQ(seen.size(), 500u);
    EXPECT_EQ(events.lost, 0);
}

// Frames are refilled in storage a subscriber handed back: two channels of different layouts,
// vectors of changing length and a subscriber slow enough to let frames queue up must each still
// read exactly what was sent.
TEST_F(RtdeAgainstFake, ReusedFrameStorageHoldsEachFrameExactly)
{
    // Two channels with different layouts: channel 0 holds joints then counter, and channel 1
    // holds counter, joints and flag.
    ASSERT_EQ(rtde.setTopic(false, {"joints", "counter"}, 10.0, 0), 0);
    ASSERT_EQ(rtde.setTopic(false, {"counter", "joints", "flag"}, 10.0, 1), 1);
    constexpr int k_frames = 600;
    const auto joints = [](int i) {
        // The vector length cycles from 0 to 6 with i, so the reused storage must both grow and
        // shrink; for i = 9 it holds 9 and 9.25.
        std::vector<double> values(static_cast<std::size_t>(i % 7));
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = i + 0.25 * static_cast<double>(k);
        }
        return values;
    };
    std::mutex mutex;
    std::vector<std::pair<int, std::vector<double>>> seen[2];
    // One vector is refilled by every frame of both channels. seen stores copies, so each entry
    // must match the frame it was read from.
    std::vector<double> kept;  // handed to the frames and back, as a cache's record does
    const auto subscriber = [&](int channel) {
        return [&, channel](InputParser &p) {
            int counter = 0;
            if (channel == 0) {
                p.popVectorDouble(kept);
                counter = p.popInt32();
            } else {
                counter = p.popInt32();
                p.popVectorDouble(kept);
                EXPECT_EQ(p.popBool(), counter % 2 == 0);
            }
            if (counter == 100) {
                // Counter 100 arrives on channel 0, since even frames go there.
                std::this_thread::sleep_for(200ms);  // frames queue up behind it
            }
            std::lock_guard<std::mutex> lock(mutex);
            seen[channel].emplace_back(counter, kept);
        };
    };
    ASSERT_EQ(rtde.subscribe(0, subscriber(0)), 0);
    ASSERT_EQ(rtde.subscribe(1, subscriber(1)), 0);
    for (int i = 0; i < k_frames; ++i) {
        // Even frames go to channel 0 and odd frames to channel 1, so channel 1's flag is always
        // false, matching the check in the subscriber.
        sendFrame(i % 2, i % 2 == 0 ? Json{joints(i), i} : Json{i, joints(i), i % 2 == 0});
    }
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen[0].size() + seen[1].size() == k_frames;
    }));
    for (int channel = 0; channel < 2; ++channel) {
        ASSERT_EQ(seen[channel].size(), std::size_t{k_frames / 2});
        for (std::size_t n = 0; n < seen[channel].size(); ++n) {
            // The n-th frame of a channel is frame 2n plus the channel; for example, the third
            // frame of channel 1 is frame 5.
            const int i = static_cast<int>(2 * n) + channel;
            EXPECT_EQ(seen[channel][n].first, i);
            EXPECT_EQ(seen[channel][n].second, joints(i)) << "frame " << i;
        }
    }
    EXPECT_EQ(events.lost, 0);
}

TEST_F(RtdeAgainstFake, ThrowingSubscriberIsLoggedAndDeliveryGoesOn)
{
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    std::atomic<int> calls{0};
    // Even counters throw a plain exception, and odd ones throw a KorvuException from reading past
    // the single value. Each is logged, and the next frame is still delivered.
    rtde.subscribe(0, [&](InputParser &p) {
        ++calls;
        if (p.popInt32() % 2 == 0) {
            throw std::runtime_error("subscriber failure");
        }
        p.popInt32();  // past the end: KorvuException
    });
    for (int i = 0; i < 10; ++i) {
        sendFrame(0, {i});
    }
    EXPECT_TRUE(waitUntil([&] { return calls == 10; }));
    EXPECT_TRUE(logged("subscriber failure"));
    EXPECT_TRUE(rtde.hasConnected());
    EXPECT_EQ(events.lost, 0);
}

TEST_F(RtdeAgainstFake, IllTypedOrMiscountedFrameDropsTheConnection)
{
    // Against a one-int32 topic, the bad values are a string, two values, no value, and a bare
    // number instead of an array. Each must drop the connection before the subscriber runs.
    const std::vector<Json> bad_values = {Json::array({"x"}), Json::array({1, 2}), Json::array(), Json(5)};
    for (const auto &values : bad_values) {
        SCOPED_TRACE(values.dump());
        ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
        std::atomic<int> calls{0};
        rtde.subscribe(0, [&](InputParser &) { ++calls; });
        sendFrame(0, values);
        EXPECT_TRUE(waitUntil([&] { return events.lost == 1; }));
        EXPECT_FALSE(rtde.hasConnected());
        EXPECT_EQ(calls, 0);
        events.lost = 0;
        // Each round reconnects and logs in, and has to set its topic again.
        server.closeClient();
        ASSERT_EQ(rtde.connect("127.0.0.1", server.port()), 0);
        ASSERT_EQ(rtde.login("u", "p"), 0);
        // The new connection starts without topics or subscriptions.
        EXPECT_EQ(rtde.subscribe(0, [](InputParser &) {}), temla::korvu_sdk::kSubscribeNoTopic);
    }
}

TEST_F(RtdeAgainstFake, FrameOfUnknownChannelIsIgnored)
{
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    std::atomic<int> calls{0};
    rtde.subscribe(0, [&](InputParser &) { ++calls; });
    // A frame for a channel with no topic is ignored without breaking the connection, and the
    // frame after it is still delivered.
    sendFrame(5, {"whatever"});
    sendFrame(0, {1});
    EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_TRUE(rtde.hasConnected());
}

TEST_F(RtdeAgainstFake, DisconnectInsideSubscriberReturnsAndStopsDelivery)
{
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
    rtde.subscribe(0, [&](InputParser &) {
        ++calls;
        // disconnect waits for a running subscriber, as the next test shows, so when called from
        // inside one it must return instead of waiting for itself.
        rtde.disconnect();
        returned = true;
    });
    sendFrame(0, {1});
    sendFrame(0, {2});
    EXPECT_TRUE(waitUntil([&] { return returned.load(); }));
    EXPECT_FALSE(rtde.hasConnected());
    EXPECT_EQ(rtde.disconnect(), 0);
    // The second frame was not delivered after the disconnect, and a deliberate disconnect raises
    // no event.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(events.lost, 0);
}

TEST_F(RtdeAgainstFake, DisconnectWaitsForTheRunningSubscriber)
{
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    rtde.subscribe(0, [&](InputParser &) {
        entered = true;
        std::this_thread::sleep_for(100ms);  // keeps the subscriber busy while disconnect() runs
        finished = true;
    });
    sendFrame(0, {1});
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    rtde.disconnect();
    // finished is already true when disconnect returns, which shows disconnect waited for the
    // subscriber.
    EXPECT_TRUE(finished);
}

TEST_F(RtdeAgainstFake, LostConnectionEndsSubscriptionsAndRaisesEventOnce)
{
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    rtde.subscribe(0, [](InputParser &) {});
    server.closeClient();
    EXPECT_TRUE(waitUntil([&] { return events.lost == 1; }));
    // After the loss the client is not connected, so both calls report that rather than a missing
    // topic.
    EXPECT_EQ(rtde.subscribe(0, [](InputParser &) {}), temla::korvu_sdk::kSubscribeNotConnected);
    EXPECT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), temla::korvu_sdk::kTopicNotConnected);
    std::this_thread::sleep_for(50ms);  // a second event would arrive within this time
    EXPECT_EQ(events.lost, 1);
}

// A subscriber slower than the stream holds the reader back; that wait is not the server's silence.
TEST_F(RtdeAgainstFake, SlowSubscriberIsNotTakenForASilentServer)
{
    // The liveness bound is set while disconnected and takes effect on the next connect.
    rtde.disconnect();
    rtde.setLivenessTimeout(200);
    ASSERT_EQ(rtde.connect("127.0.0.1", server.port()), 0);
    ASSERT_EQ(rtde.login("u", "p"), 0);
    ASSERT_EQ(rtde.setTopic(false, {"counter"}, 10.0, 0), 0);
    std::atomic<int> calls{0};
    rtde.subscribe(0, [&](InputParser &) {
        if (calls++ == 0) {
            std::this_thread::sleep_for(600ms);  // the queue fills behind it and the reader waits
        }
    });
    for (int i = 0; i < 400; ++i) {
        sendFrame(0, {i});
    }
    EXPECT_TRUE(waitUntil([&] { return calls == 400; }));
    // The reader was held back for 600 ms, three times the bound, yet the connection stays and no
    // event is raised.
    EXPECT_TRUE(rtde.hasConnected());
    EXPECT_EQ(events.lost, 0);
}

TEST(ScriptAgainstFake, SendStringAndTheThreeCallbacks)
{
    FakeServer server(wire::Encoding::Json);
    std::vector<std::string> scripts;
    std::mutex mutex;
    server.setHandler([&](FakeServer &s, const wire::Envelope &request) {
        if (request.method == "login") {
            s.reply(request.id, true);
        } else if (request.method == "sendString") {
            // The script text is the first parameter; the text "refuse" makes the fake answer with
            // an error.
            const auto text = request.params.at(0).get<std::string>();
            if (text == "refuse") {
                s.replyError(request.id, -205, "refused");
                return;
            }
            std::lock_guard<std::mutex> lock(mutex);
            scripts.push_back(text);
            s.reply(request.id, 0);
        }
    });
    ScriptClient script(0);
    std::vector<std::string> received;
    script.subscribeScriptError([&](const std::string &text) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back("error:" + text);
    });
    script.subscribeScriptError2([&](const std::string &a, const std::string &b) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back("error2:" + a + "," + b);
    });
    script.subscribeVariableUpdate([&](const std::string &a, const std::string &b) {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back("var:" + a + "=" + b);
        // The throw must not stop later notifications or break the connection.
        throw std::runtime_error("callback failure is contained");
    });
    ASSERT_EQ(script.connect("127.0.0.1", server.port()), 0);
    ASSERT_EQ(script.login("u", "p"), 0);
    EXPECT_EQ(script.sendString("movej()\n"), 0);
    EXPECT_EQ(script.sendString("refuse"), temla::korvu_sdk::kScriptRejected);

    // The texts reach the callbacks exactly as sent, escapes and quotes included, because this
    // client does not decode them.
    server.send(wire::makeNotification("scriptError", Json::array({"\"line 3\\n\""})));
    server.send(wire::makeNotification("variableUpdate", Json::array({"x", "1\\n"})));
    server.send(wire::makeNotification("scriptError2", Json::array({"a", "b"})));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size() == 3;
    }));
    // Callbacks run in the order the notifications were sent, and the refused script was never
    // stored.
    EXPECT_EQ(received, (std::vector<std::string>{"error:\"line 3\\n\"", "var:x=1\\n", "error2:a,b"}));
    EXPECT_EQ(scripts, (std::vector<std::string>{"movej()\n"}));

    // A notification with the wrong parameters breaks the connection.
    server.send(wire::makeNotification("scriptError2", Json::array({"only one"})));
    EXPECT_TRUE(waitUntil([&] { return !script.hasConnected(); }));
}

// A script beyond the frame limit is refused before it is sent: the connection stays and takes the
// next script.
TEST(ScriptAgainstFake, OversizedScriptIsRefusedAndTheConnectionStays)
{
    // Answers login with true and any other request with 0.
    FakeServer server(wire::Encoding::Json);
    server.setHandler([](FakeServer &s, const wire::Envelope &request) {
        s.reply(request.id, request.method == "login" ? Json(true) : Json(0));
    });
    ScriptClient script(0);
    Events events;
    script.setEventHandler(events.handler());
    ASSERT_EQ(script.connect("127.0.0.1", server.port()), 0);
    ASSERT_EQ(script.login("u", "p"), 0);
    // 17 << 20 is 17,825,792 bytes. The client refuses it with kScriptTooLarge without sending it,
    // as the server's method list shows.
    EXPECT_EQ(script.sendString(std::string(17u << 20, 'x')), temla::korvu_sdk::kScriptTooLarge);
    EXPECT_TRUE(script.hasConnected());
    EXPECT_EQ(script.sendString("movej()"), 0);
    EXPECT_EQ(events.lost, 0);
    EXPECT_EQ(server.methods(), (std::vector<std::string>{"login", "sendString"}));
}

// The kernel accepts a connection for a stopped server too: connect waits for the server's answer to
// one ping, within the connect bound, and fails without it.
TEST(Connect, SucceedsOnlyWhenTheServerAnswers)
{
    FakeServer server(wire::Encoding::Json);
    RpcClient rpc(0);
    // Sets a 300 ms bound on connect, which includes the wait for the ping answer.
    ASSERT_EQ(rpc.setConnectTimeout(300), 0);
    // The server accepts the socket but ignores the ping, so connect must fail within its bound;
    // the 5 s check leaves ample margin.
    server.setAnswerPings(false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rpc.connect("127.0.0.1", server.port()), temla::korvu_sdk::kConnectFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(rpc.hasConnected());
    // The half-open connection is closed before pings are answered again and the client
    // reconnects.
    server.closeClient();
    server.setAnswerPings(true);
    EXPECT_EQ(rpc.connect("127.0.0.1", server.port()), 0);
    EXPECT_TRUE(rpc.hasConnected());
}

// The connect bound may run out just as the connection is made. A connect that reports success
// then has a working connection; the time-out never closes a socket already handed over.
TEST(Connect, TimeOutRacingASuccessfulConnectLeavesAWorkingConnection)
{
    FakeServer server(wire::Encoding::Json);
    std::mutex mutex;
    std::vector<std::string> bad_descriptor_lines;
    int connected = 0;
    // Over 300 rounds, bounds of 1, 2 and 3 ms let the time-out expire at varied points near the
    // end of the connect. Whether a given round connects varies, so only the outcome of each
    // success is asserted.
    for (int round = 0; round < 300; ++round) {
        RpcClient rpc(0);
        rpc.setLogHandler([&](int, const char *, int, const std::string &message) {
            // A bad file descriptor message means a socket was closed while still in use.
            if (message.find("Bad file descriptor") != std::string::npos) {
                std::lock_guard<std::mutex> lock(mutex);
                bad_descriptor_lines.push_back(message);
            }
        });
        rpc.setConnectTimeout(1 + round % 3);
        if (rpc.connect("127.0.0.1", server.port()) == 0) {
            ++connected;
            EXPECT_EQ(rpc.login("u", "p"), 0) << "round " << round;
        }
        rpc.disconnect();
    }
    std::lock_guard<std::mutex> lock(mutex);
    // The streamed message, and front() with it, is evaluated only when the check fails, so the
    // list is never empty at that point.
    EXPECT_TRUE(bad_descriptor_lines.empty())
        << bad_descriptor_lines.size() << " times, first: " << bad_descriptor_lines.front();
    // The number of rounds that connected is recorded in the test report, not asserted.
    RecordProperty("connected", connected);
}

// A stopped server keeps its socket open and says nothing. Each client pings an idle connection
// and reports the silence as event 1 within the liveness bound (shortened here).
constexpr auto kTestLiveness = 300ms;

template <typename Client>
void expectSilenceReportedAsLost(wire::Encoding encoding)
{
    FakeServer server(encoding);
    Client client(0);
    Events events;
    client.setEventHandler(events.handler());
    // Set before connect so that the shortened bound applies to this connection.
    client.setLivenessTimeout(static_cast<int>(kTestLiveness.count()));
    ASSERT_EQ(client.connect("127.0.0.1", server.port()), 0);
    ASSERT_EQ(client.login("u", "p"), 0);
    std::this_thread::sleep_for(3 * kTestLiveness);  // idle, but the server answers the pings
    EXPECT_TRUE(client.hasConnected());
    EXPECT_EQ(events.lost, 0);

    // From here on pings go unanswered, and the client must report event 1 and disconnect.
    server.setAnswerPings(false);
    ASSERT_TRUE(waitUntil([&] { return events.lost == 1; }));
    EXPECT_FALSE(client.hasConnected());
}

TEST(Liveness, SilentServerIsReportedAsLostByEveryClient)
{
    {
        SCOPED_TRACE("RPC");
        // Each client runs against a server with its own encoding: MessagePack for realtime, JSON
        // for RPC and script.
        expectSilenceReportedAsLost<RpcClient>(wire::Encoding::Json);
    }
    {
        SCOPED_TRACE("realtime");
        expectSilenceReportedAsLost<RtdeClient>(wire::Encoding::MsgPack);
    }
    {
        SCOPED_TRACE("script");
        expectSilenceReportedAsLost<ScriptClient>(wire::Encoding::Json);
    }
}

}  // namespace
