// The simulator's servers against a raw client speaking the framed protocol directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <asio.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "korvu_sim/simulator.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "raw_client.h"

namespace temla::korvu_sim
{
namespace
{

using korvu_wire::Encoding;
using korvu_wire::Json;
using testing_support::RawClient;
using namespace std::chrono_literals;

// Upper bound handed to waitFor; the tests expect their conditions to hold well before it.
constexpr auto kWait = 5s;

class SimulatorTest : public ::testing::Test
{
protected:
    // Two robots with manual stepping: the streaming tests call step() themselves before each
    // receive.
    void SetUp() override
    {
        SimulatorOptions options;
        options.robot_count = 2;
        options.manual_stepping = true;
        options.robots = {makeDefaultRobot(0), makeDefaultRobot(1)};
        // Only robot1 gets the enc_tick_count output, so getOutputMaps lists R1_enc_tick_count but
        // not R2_enc_tick_count.
        options.robots[0].has_enc_tick_count = true;
        sim = std::make_unique<Simulator>(options);
        sim->start();
    }

    RawClient rpc() { return RawClient(sim->rpcPort(), Encoding::Json); }
    RawClient realtime() { return RawClient(sim->realtimePort(), Encoding::MsgPack); }
    RawClient script() { return RawClient(sim->scriptPort(), Encoding::Json); }

    std::unique_ptr<Simulator> sim;
};

// Each malformed input must close only its own connection. After that, a fresh client on the same
// port must still log in, and in the end no server holds any connection.
TEST_F(SimulatorTest, BadInputClosesOnlyThatConnection)
{
    // A length of 0xffffffff is beyond any frame the server accepts, so the header alone must end
    // the connection.
    const std::string oversize = "\xff\xff\xff\xff";
    struct Case {
        const char *what;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage payload", korvu_wire::encodeFrameHeader(6) + "#$%^&*"},
        {"oversize length", oversize + "abc"},
        {"not an envelope", korvu_wire::encodeFrameHeader(5) + "[1,2]"},
        {"a result instead of a request",
         korvu_wire::encodeFrameHeader(33) + R"({"jsonrpc":"2.0","id":1,"result":1})"},
    };
    // The realtime server speaks MessagePack, so it is left out of these JSON cases and gets its
    // own bad frame below.
    for (int port : {sim->rpcPort(), sim->scriptPort()}) {
        for (const auto &c : cases) {
            RawClient bad(port, Encoding::Json);
            bad.sendRaw(c.bytes);
            EXPECT_TRUE(bad.closedByServer()) << c.what << " on port " << port;
        }
        {
            // Truncated: the length promises more than ever comes before the peer goes away.
            RawClient truncated(port, Encoding::Json);
            // Leaving the block destroys the client and closes its socket in the middle of a
            // frame; the good login below shows the server lived through it.
            truncated.sendRaw(korvu_wire::encodeFrameHeader(100) + "{\"jsonrpc\"");
        }
        RawClient good(port, Encoding::Json);
        EXPECT_TRUE(good.login()) << "port " << port << " no longer serves";
    }
    RawClient bad_realtime = realtime();
    bad_realtime.sendRaw(korvu_wire::encodeFrameHeader(3) +
                         "\xc1\xc1\xc1");  // 0xc1 is never valid MessagePack
    EXPECT_TRUE(bad_realtime.closedByServer());
    EXPECT_TRUE(realtime().login());
    // bad_realtime is still in scope, but the server has closed its side, so every count can reach
    // zero; waitFor allows for closes that the server notices late.
    EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::All) == 0; }, kWait));
}

TEST_F(SimulatorTest, IllTypedParametersGetAnErrorAndTheConnectionStays)
{
    RawClient client = rpc();
    // Credentials of the wrong type give kErrInvalidParams, not a rejected login, and the
    // connection stays usable for the calls that follow.
    EXPECT_EQ(client.call("login", Json::array({1, 2}))["error"]["code"], korvu_wire::kErrInvalidParams);
    EXPECT_EQ(client.call("getRobotNames", Json::array())["error"]["code"], korvu_wire::kErrNotLoggedIn);
    ASSERT_TRUE(client.login());
    // A robot argument of the wrong type is an invalid-params error, while a string naming no
    // robot gives kErrUnknownRobot.
    EXPECT_EQ(client.call("RobotConfig.getDof", Json::array({42}))["error"]["code"],
              korvu_wire::kErrInvalidParams);
    EXPECT_EQ(client.call("RobotConfig.getDof", Json::array({"nobody"}))["error"]["code"],
              korvu_wire::kErrUnknownRobot);
    EXPECT_EQ(client.call("No.such", Json::array())["error"]["code"], korvu_wire::kErrMethodNotFound);
    EXPECT_EQ(client.call("RobotConfig.getDof", Json::array({"robot1"}))["result"], 6);
}

TEST_F(SimulatorTest, LoginChecksCredentialsAndCanBeRefused)
{
    RawClient client = rpc();
    // A wrong password gives kErrLoginRejected; refuseLogins then makes even correct credentials
    // fail until it is turned off.
    EXPECT_EQ(client.call("login", Json::array({"admin", "wrong"}))["error"]["code"],
              korvu_wire::kErrLoginRejected);
    sim->refuseLogins(true);
    EXPECT_FALSE(client.login());
    sim->refuseLogins(false);
    EXPECT_TRUE(client.login());
    // Only the one successful login counts; the rejected attempt and the refused attempt do not.
    EXPECT_EQ(sim->loginCount(ServerKind::Rpc), 1);
}

TEST_F(SimulatorTest, EveryServerAnswersPingBeforeAndAfterLogin)
{
    // Ping must be answered before login on all three servers, the realtime one over MessagePack.
    const std::pair<int, Encoding> servers[] = {{sim->rpcPort(), Encoding::Json},
                                                {sim->realtimePort(), Encoding::MsgPack},
                                                {sim->scriptPort(), Encoding::Json}};
    for (const auto &server : servers) {
        RawClient client(server.first, server.second);
        EXPECT_EQ(client.call(korvu_wire::kPing, Json::array())["result"], true);
        ASSERT_TRUE(client.login());
        EXPECT_EQ(client.call(korvu_wire::kPing, Json::array())["result"], true);
    }
}

TEST_F(SimulatorTest, AnswersRobotInformationAndRegisters)
{
    RawClient client = rpc();
    ASSERT_TRUE(client.login());
    // The robots are named from their index: robot1 and robot2 for makeDefaultRobot(0) and
    // makeDefaultRobot(1).
    EXPECT_EQ(client.call("getRobotNames", Json::array())["result"], Json::array({"robot1", "robot2"}));
    // Each of the five kinematics arrays holds one value per joint, six for a default robot.
    Json dh = client.call("RobotConfig.getKinematicsParam", Json::array({"robot2", true}))["result"];
    for (const char *key : {"a", "d", "alpha", "theta", "beta"}) {
        EXPECT_EQ(dh[key].size(), 6u) << key;
    }
    EXPECT_EQ(client.call("RobotConfig.getHardwareCustomParameters",
                          Json::array({"robot1", "hardware_interface_version"}))["result"],
              "V2");
    // An unknown hardware key gives an empty string as its result, not an error.
    EXPECT_EQ(
        client.call("RobotConfig.getHardwareCustomParameters", Json::array({"robot1", "unknown"}))["result"],
        "");
    EXPECT_EQ(client.call("RobotState.getRobotModeType", Json::array({"robot1"}))["result"], 8);

    // The second argument is a fallback, which the server returns for a register it does not know,
    // as no.such.register shows with 77.
    auto read_int = [&](const std::string &name, int fallback) {
        return client.call("RegisterControl.getInt32", Json::array({name, fallback}))["result"].get<int>();
    };
    EXPECT_EQ(read_int("__internal.eip_slave.connect_status", 9), 0);
    EXPECT_EQ(read_int("__internal.pn_server.slots_ready", 0), 1);
    EXPECT_EQ(read_int("__internal.pn_server.slot_number", 0), 3);
    EXPECT_EQ(read_int("__internal.pn_server.slot2_index_number", 0), 16);
    EXPECT_EQ(read_int("__internal.pn_server.slot2.index5", -1), 21);
    // slot4 and the zero-padded slot02 are not recognised, so both give the fallback -1.
    EXPECT_EQ(read_int("__internal.pn_server.slot4.index0", -1), -1);
    EXPECT_EQ(read_int("__internal.pn_server.slot02.index5", -1), -1);
    // Index 309 reads as its low byte, 309 & 0xff = 53; index 310 is past the table and gives the
    // fallback.
    EXPECT_EQ(read_int("__internal.eip_slave.trans_type:0.index:309", -1), 309 & 0xff);
    EXPECT_EQ(read_int("__internal.eip_slave.trans_type:0.index:310", -1), -1);
    EXPECT_EQ(read_int("__internal.eip_slave.trans_type:1.index:215", -1), 40);
    EXPECT_EQ(read_int("__internal.eip_slave.trans_type:1.index:216", -1), -1);
    EXPECT_EQ(read_int("no.such.register", 77), 77);
    EXPECT_EQ(client.call("RegisterControl.getBool",
                          Json::array({"__internal.pn_server.connected", true}))["result"],
              false);
    // Writing 1 to the register flips the boolean read from false to true, whatever fallback is
    // given.
    sim->setRegister("__internal.pn_server.connected", 1);
    EXPECT_EQ(client.call("RegisterControl.getBool",
                          Json::array({"__internal.pn_server.connected", false}))["result"],
              true);
    EXPECT_EQ(client.call("RegisterControl.getBool", Json::array({"no.such", true}))["result"], true);
    // All twelve read_int calls above count, including those answered with their fallback.
    EXPECT_EQ(sim->callCount("RegisterControl.getInt32"), 12);
    sim->resetCallCounts();
    EXPECT_EQ(sim->callCount("RegisterControl.getInt32"), 0);
}

TEST_F(SimulatorTest, FailedAndStalledMethods)
{
    RawClient client = rpc();
    ASSERT_TRUE(client.login());
    // The method answers with the given code and message until clearMethodFaults is called.
    sim->failMethod("RobotConfig.getDof", -77, "broken");
    Json error = client.call("RobotConfig.getDof", Json::array({"robot1"}))["error"];
    EXPECT_EQ(error["code"], -77);
    EXPECT_EQ(error["message"], "broken");
    sim->clearMethodFaults();
    // The stalled answer is held back while other requests are answered, then sent.
    sim->stallMethod("getRobotNames", 2s);
    client.send(korvu_wire::makeRequest(100, "getRobotNames", Json::array()));
    // The test waits until the answer is actually held before opening the second client, so that
    // client's login shows the stall does not block other requests.
    ASSERT_TRUE(sim->waitFor([&] { return sim->heldAnswers() == 1; }, kWait));
    RawClient other = rpc();
    EXPECT_TRUE(other.login());
    // The answer is still held after the other client's login, so that login finished inside the 2
    // s stall.
    EXPECT_EQ(sim->heldAnswers(), 1);
    // receive blocks until the stalled answer is released; RawClient's 5 s timeout is longer than
    // the 2 s stall.
    const std::optional<Json> answer = client.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["id"], 100);
    EXPECT_TRUE(answer->contains("result"));
    EXPECT_EQ(sim->heldAnswers(), 0);
}

TEST_F(SimulatorTest, TopicsStreamTypedValuesAndMessagesArriveOnceInOrder)
{
    RawClient client = realtime();
    ASSERT_TRUE(client.login());
    Json maps = client.call("getOutputMaps", Json::array())["result"];
    EXPECT_TRUE(maps.contains("R1_enc_tick_count"));
    EXPECT_FALSE(maps.contains("R2_enc_tick_count"));
    // With two robots there is no R3 prefix at all.
    EXPECT_FALSE(maps.contains("R3_actual_q"));
    EXPECT_EQ(maps["R1_message"], static_cast<int>(korvu_wire::ValueType::RobotMsgVector));

    Json unknown = client.call("setTopic", Json::array({false, {"R2_enc_tick_count"}, 50.0, 0}));
    // Asking for an output that is not in the maps is refused with kErrUnknownOutput, and no
    // channel is opened.
    EXPECT_EQ(unknown["error"]["code"], korvu_wire::kErrUnknownOutput);

    sim->injectMessage({1, 1, 10001, "robot1", {"3"}});  // before any channel: kept for the first one
    Json messages = client.call("setTopic", Json::array({false, {"R1_message"}, 200.0, 0}))["result"];
    // The first channel opened on the connection gets number 0.
    EXPECT_EQ(messages["channel"], 0);
    std::vector<std::string> names{"runtime_state",     "R1_actual_q",   "R1_robot_mode",
                                   "R1_actual_payload", "R2_joint_mode", "gripper_status"};
    Json state = client.call("setTopic", Json::array({false, names, 50.0, 0}))["result"];
    EXPECT_EQ(state["channel"], 1);  // 0 is taken: the lowest free one

    // These carry timestamps 2 and 3 after the injected 1, and each must reach the client once, in
    // that order.
    sim->injectMessages({{2, 0, 20001, "robot2", {}}, {3, 2, 30045, "robot1", {"RobotModeType.Idle"}}});
    sim->setRobotMode(0, common_interface::RobotModeType::Idle);
    sim->step();
    sim->step();  // nothing new: a message-only channel sends no second frame

    std::vector<int64_t> timestamps;
    int state_frames = 0;
    // Frames of the two channels arrive interleaved. Message batches are collected along the way
    // until two state frames have been checked, and each state value must decode as the type
    // setTopic reported for it.
    while (state_frames < 2) {
        auto frame = client.receive();
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ((*frame)["method"], "frame");
        const Json &params = (*frame)["params"];
        if (params["channel"] == 0) {
            auto batch = std::get<std::vector<common_interface::RobotMsg>>(
                korvu_wire::decodeValue(params["values"][0], korvu_wire::ValueType::RobotMsgVector));
            for (const auto &m : batch) {
                timestamps.push_back(m.timestamp);
            }
            continue;
        }
        ++state_frames;
        const Json &values = params["values"];
        ASSERT_EQ(values.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_NO_THROW(korvu_wire::decodeValue(
                values[i], static_cast<korvu_wire::ValueType>(state["types"][i].get<int>())))
                << names[i];
        }
        EXPECT_EQ(values[1].size(), 6u);
        // R1_robot_mode is the third name requested; Idle, 5, was set before the first step, so
        // both state frames show it.
        EXPECT_EQ(values[2], 5);  // Idle from now on
    }
    EXPECT_EQ(timestamps, (std::vector<int64_t>{1, 2, 3}));
    // The count covers the frames of both channels, so an extra message frame from the quiet
    // second step would make it larger.
    EXPECT_EQ(sim->framesSent(), 3u);
}

TEST_F(SimulatorTest, JointsMoveOnlyWhileRunning)
{
    RawClient client = realtime();
    ASSERT_TRUE(client.login());
    client.call("setTopic", Json::array({false, {"R1_actual_q", "R1_actual_qd"}, 50.0, 0}));
    // Each sample steps once, then reads the next frame of the two-output channel.
    auto next_q = [&] {
        sim->step();
        auto frame = client.receive();
        return frame ? (*frame)["params"]["values"] : Json();
    };
    // The joints move only when commanded.
    ASSERT_EQ(sim->command("MotionControl.moveJoint", R"(["robot1", [1, -1, 1, -1, 1, 1], 1.0, 2.0])"), 0);
    Json a = next_q(), b = next_q();
    // While the robot runs, a moveJoint makes the joint positions differ from one frame to the
    // next.
    EXPECT_NE(a[0], b[0]);
    // In Idle the arm stands: positions repeat and all six velocities read zero.
    sim->setRobotMode(0, common_interface::RobotModeType::Idle);
    Json c = next_q(), d = next_q();
    EXPECT_EQ(c[0], d[0]);
    EXPECT_EQ(d[1], Json(std::vector<double>(6, 0.0)));
}

// The kinematics are computed once per state of the arm; a standing arm's tool or payload change
// still shows in the next frame.
TEST_F(SimulatorTest, StandingArmStreamsAChangedToolAndPayload)
{
    RawClient client = realtime();
    ASSERT_TRUE(client.login());
    client.call(
        "setTopic",
        Json::array({false, {"R1_actual_TCP_pose", "R1_actual_tool_pose", "R1_actual_TCP_force"}, 50.0, 0}));
    auto next_values = [&] {
        sim->step();
        auto frame = client.receive();
        return frame ? (*frame)["params"]["values"] : Json();
    };
    // Sampled before the changes, so the frame after them shows what a standing arm reports once
    // its tool and payload change.
    const Json before = next_values();
    ASSERT_EQ(sim->command("RobotConfig.setTcpOffset", R"(["robot1", [0.0, 0.0, 0.2, 0.0, 0.0, 0.0]])"), 0);
    ASSERT_EQ(sim->command("RobotConfig.setPayload", R"(["robot1", 3.0, [0.0, 0.0, 0.05]])"), 0);
    const Json after = next_values();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NE(after[0], before[0]);  // the TCP moved with the tool
    EXPECT_EQ(after[1], before[1]);  // the flange did not
    // The z force is the payload mass times -9.81: 3 kg gives -29.43.
    EXPECT_DOUBLE_EQ(after[2][2].get<double>(), -3.0 * 9.81);
}

// A channel's first frame goes out at once, not a period after it was opened.
TEST(SimulatorStreaming, FirstFrameDoesNotWaitForThePeriod)
{
    Simulator sim;
    sim.start();
    RawClient client(sim.realtimePort(), Encoding::MsgPack);
    ASSERT_TRUE(client.login());
    // A period of a thousand seconds: only the first frame can arrive while the client waits.
    Json answer = client.call("setTopic", Json::array({false, {"R1_actual_q"}, 0.001, 0}));
    ASSERT_TRUE(answer.contains("result"));
    auto frame = client.receive();
    ASSERT_TRUE(frame.has_value());
    // The first frame must come long before the 1000 s period; RawClient's 5 s receive timeout
    // fails the test otherwise.
    EXPECT_EQ((*frame)["method"], korvu_wire::kFrameNotification);
}

TEST(SimulatorStreaming, RobotMessagesGoOutBeforeAFrameThatShowsWhatTheyAnnounce)
{
    Simulator sim;  // the robot runs
    sim.start();
    RawClient client(sim.realtimePort(), Encoding::MsgPack);
    ASSERT_TRUE(client.login());
    // The messages at the lowest rate: after their first frame, only the state channel's frames can
    // bring them out in time.
    ASSERT_TRUE(client.call("setTopic", Json::array({false, {"R1_message"}, 0.001, 0})).contains("result"));
    ASSERT_TRUE(
        client.call("setTopic", Json::array({false, {"R1_robot_mode"}, 100.0, 1})).contains("result"));
    // The message announcing Idle is injected before the mode changes, and channel 0 must carry it
    // before any state frame shows Idle.
    sim.injectMessage({7, 1, 30045, "robot1", {"RobotModeType.Idle"}});
    sim.setRobotMode(0, common_interface::RobotModeType::Idle);

    bool announced = false;
    // Reads at most 1000 frames and stops at the first one showing Idle; that frame fails the test
    // if the announcement has not yet been seen.
    for (int frames = 0; frames < 1000; ++frames) {
        auto frame = client.receive();
        ASSERT_TRUE(frame.has_value());
        const Json &params = (*frame)["params"];
        if (params["channel"] == 0) {
            const auto batch = std::get<std::vector<common_interface::RobotMsg>>(
                korvu_wire::decodeValue(params["values"][0], korvu_wire::ValueType::RobotMsgVector));
            announced = announced || std::any_of(batch.begin(), batch.end(),
                                                 [](const auto &m) { return m.code == 30045; });
        } else if (params["values"][0] == static_cast<int>(common_interface::RobotModeType::Idle)) {
            EXPECT_TRUE(announced) << "a frame showed Idle before the message announcing it";
            return;
        }
    }
    FAIL() << "no frame showed Idle";
}

TEST_F(SimulatorTest, ScriptsAreRecordedAndCallbacksPushed)
{
    RawClient client = script();
    ASSERT_TRUE(client.login());
    // A script made only of a comment is accepted with 0, while the empty script is rejected and
    // does not appear in receivedScripts.
    EXPECT_EQ(client.call("sendString", Json::array({"-- no statement: runs without a report"}))["result"],
              0);
    EXPECT_EQ(client.call("sendString", Json::array({""}))["error"]["code"], korvu_wire::kErrScriptRejected);
    EXPECT_EQ(sim->receivedScripts(), std::vector<std::string>{"-- no statement: runs without a report"});
    // The error text goes out unchanged, quotes and escaped line feed included.
    sim->sendScriptError("\"line 3\\n\"");
    sim->sendVariableUpdate("count", "12");
    // The two notifications arrive in the order they were sent: the script error first, then the
    // variable update.
    auto first = client.receive(), second = client.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["method"], korvu_wire::kScriptErrorNotification);
    EXPECT_EQ((*first)["params"], Json::array({"\"line 3\\n\""}));
    EXPECT_EQ((*second)["method"], korvu_wire::kVariableUpdateNotification);
    EXPECT_EQ((*second)["params"], Json::array({"count", "12"}));
}

TEST_F(SimulatorTest, DropClosesOneServersConnections)
{
    RawClient a = rpc(), b = script();
    ASSERT_TRUE(a.login() && b.login());
    // Only the rpc server's connections close; the script client stays, and the rpc server still
    // takes new logins.
    sim->dropConnections(ServerKind::Rpc);
    EXPECT_TRUE(a.closedByServer());
    EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::Rpc) == 0; }, kWait));
    EXPECT_EQ(sim->connectionCount(ServerKind::Script), 1);
    EXPECT_TRUE(rpc().login());
}

TEST(SimulatorLifecycle, PicksFreeBasesAndStopsCleanly)
{
    Simulator first, second;
    first.start();
    second.start();
    // Two simulators started with default options must pick different base ports.
    EXPECT_NE(first.basePort(), second.basePort());
    RawClient client(first.rpcPort(), Encoding::Json);
    EXPECT_TRUE(client.login());
    EXPECT_TRUE(first.waitForLogins(0, kWait) && first.loginCount(ServerKind::Rpc) == 1);
    first.stop();
    EXPECT_TRUE(client.closedByServer());
    // A second stop on a stopped simulator must return quietly.
    first.stop();
    SimulatorOptions taken;
    // Asking for a base port that is already in use makes start throw std::system_error.
    taken.base_port = second.basePort();
    Simulator clash(taken);
    EXPECT_THROW(clash.start(), std::system_error);
}

TEST(SimulatorLifecycle, ScenarioEventsRunAfterTheFirstLogin)
{
    // Event times count from the first login. Before it nothing can be read; after it, the
    // register is set at 0 s and the rpc connection is dropped at 0.05 s.
    Scenario scenario = parseScenario(R"({"events": [
        {"at": 0.0, "register": {"name": "custom", "value": 5}},
        {"at": 0.05, "drop": "rpc"}]})");
    Simulator sim(applyScenario({}, scenario));
    sim.start();
    RawClient client(sim.rpcPort(), Encoding::Json);
    EXPECT_EQ(client.call("RegisterControl.getInt32", Json::array({"custom", 0}))["error"]["code"],
              korvu_wire::kErrNotLoggedIn);
    ASSERT_TRUE(client.login());
    EXPECT_TRUE(sim.waitFor([&] { return sim.connectionCount(ServerKind::Rpc) == 0; }, kWait));
    RawClient again(sim.rpcPort(), Encoding::Json);
    ASSERT_TRUE(again.login());
    // The register keeps the value 5 it got before the drop and reads it on the new connection.
    EXPECT_EQ(again.call("RegisterControl.getInt32", Json::array({"custom", 0}))["result"], 5);
}

// ---- A hostile or careless peer must not push the simulator over ----

ScenarioEvent registerEvent(double at, std::int64_t value)
{
    // Builds an event that sets register "custom" to the given value at the given number of
    // seconds.
    ScenarioEvent event;
    event.at = at;
    event.kind = ScenarioEvent::Kind::Register;
    event.name = "custom";
    event.register_value = value;
    return event;
}

// 1e10 s overflowed the clock conversion and ran the event at once.
TEST(SimulatorHardening, EventTimeBeyondTheClockNeverFiresEarly)
{
    SimulatorOptions options;
    options.events = {registerEvent(1e10, 5), registerEvent(1e300, 6)};
    Simulator sim(options);
    sim.start();
    RawClient client(sim.rpcPort(), Encoding::Json);
    ASSERT_TRUE(client.login());
    // The register still reads the fallback 0, so neither far-off event has fired.
    std::this_thread::sleep_for(100ms);  // an event due "at once" would have run by now
    EXPECT_EQ(client.call("RegisterControl.getInt32", Json::array({"custom", 0}))["result"], 0);
}

// 1e-10 Hz overflowed the period and sent frames as fast as the simulator could.
TEST_F(SimulatorTest, FrequencyBelowTheLowestRateIsRefused)
{
    RawClient client = realtime();
    ASSERT_TRUE(client.login());
    // Frequencies below 0.001 Hz, and negative ones, get kErrInvalidParams.
    for (const double frequency : {1e-10, 0.0009, -1.0}) {
        EXPECT_EQ(client.call("setTopic", Json::array({false, Json::array({"R1_message"}), frequency,
                                                       0}))["error"]["code"],
                  korvu_wire::kErrInvalidParams)
            << frequency;
    }
    // 0.001 Hz itself is accepted and gets channel 0, so the refused calls opened no channel.
    EXPECT_EQ(client.call("setTopic",
                          Json::array({false, Json::array({"R1_message"}), 0.001, 0}))["result"]["channel"],
              0);
}

// One timer per event, made at the first login, held up the io thread. The events are armed one at a
// time instead (the first_login benchmark measures that login).
TEST(SimulatorHardening, LongScenarioArmsOneEventAtATime)
{
    SimulatorOptions options;
    // 200,000 events, all at 1000 s; after the login exactly one of them is armed, and a second
    // login is still answered.
    options.events.assign(200000, registerEvent(1000.0, 1));
    Simulator sim(options);
    sim.start();
    EXPECT_EQ(sim.armedScenarioEvents(), 0u) << "nothing is armed before the first login";
    RawClient client(sim.rpcPort(), Encoding::Json);
    ASSERT_TRUE(client.login());
    EXPECT_TRUE(sim.waitFor([&] { return sim.armedScenarioEvents() == 1; }, kWait))
        << sim.armedScenarioEvents();
    EXPECT_TRUE(client.login()) << "the io thread still answers";
}

// Events given out of time order through the options run in time order, all of them, in turns.
TEST(SimulatorHardening, EventsRunInTimeOrderWhateverTheirListOrder)
{
    constexpr int k_events = 2000;
    SimulatorOptions options;
    // Events go in reversed: the event for i runs at i × 1e-5 s and writes i. Only time order
    // leaves 1999 as the final value; list order would end at 0.
    for (int i = k_events - 1; i >= 0; --i) {
        options.events.push_back(registerEvent(i * 1e-5, i));
    }
    Simulator sim(options);
    sim.start();
    RawClient client(sim.rpcPort(), Encoding::Json);
    ASSERT_TRUE(client.login());
    // Polled over the connection: the register is the only sign of the events.
    Json value;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    do {
        value = client.call("RegisterControl.getInt32", Json::array({"custom", -1}))["result"];
    } while (value != k_events - 1 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(value, k_events - 1);
}

// Twenty peers announcing 16 MiB frames held 332 MB. Together the connections hold at most
// kMaxBufferedInput; the peers beyond it are closed, and all is given back when they go. (Before
// login a peer may not announce such frames at all.)
TEST_F(SimulatorTest, AnnouncedFramesShareOneInputBudget)
{
    constexpr size_t k_peers = 8;
    constexpr size_t k_sent = 12u * 1024u * 1024u;  // 8 x 12 MiB is more than the 64 MiB budget
    const std::string body(k_sent, ' ');
    std::vector<std::unique_ptr<RawClient>> peers;
    for (size_t i = 0; i < k_peers; ++i) {
        peers.push_back(std::make_unique<RawClient>(sim->rpcPort(), Encoding::Json));
        ASSERT_TRUE(peers.back()->login());
        try {
            // A header for the largest frame, then 12 MiB of body; the send may fail once the
            // simulator has closed this peer.
            peers.back()->sendRaw(korvu_wire::encodeFrameHeader(korvu_wire::kMaxFrameSize) + body);
        } catch (const std::system_error &) {
            // closed by the simulator while sending: expected for the peers past the budget
        }
    }
    // However many bytes arrived, the total held never goes above kMaxBufferedInput.
    EXPECT_LE(sim->bufferedInputBytes(), kMaxBufferedInput);
    // At most 5 of the 8 peers may stay: 5 × 12 MiB = 60 MiB fits in the 64 MiB budget, 6 × 12 MiB
    // = 72 MiB would not.
    EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::Rpc) <= 5; }, kWait))
        << sim->connectionCount(ServerKind::Rpc);
    // Destroying the clients closes their sockets; both the connection count and the buffered
    // bytes must go back to zero, so the whole budget is returned.
    peers.clear();
    EXPECT_TRUE(sim->waitFor(
        [&] { return sim->connectionCount(ServerKind::Rpc) == 0 && sim->bufferedInputBytes() == 0; }, kWait))
        << sim->bufferedInputBytes();
    // A fresh peer can still log in after the flood.
    RawClient fresh = rpc();
    EXPECT_TRUE(fresh.login());
}

}  // namespace
}  // namespace temla::korvu_sim
