// Records what a realtime and an RPC connection receive from the simulator into
// tests/data/wire-stream, with the values each message decodes to:
//   record_wire_stream <directory>
// The stream is committed; the decoders must go on reading it as they did when it was recorded.
#include <asio.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "korvu_sim/simulator.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"
#include "stream_recording.h"

namespace
{

using temla::common_interface::RobotModeType;
using temla::common_interface::RobotMsg;
using temla::common_interface::SafetyModeType;
using temla::korvu_wire::Encoding;
using temla::korvu_wire::Json;
namespace wire = temla::korvu_wire;

// One connection whose every received byte is kept.
class Recorder
{
public:
    // Connects synchronously. Every read and write below is blocking, so the io_context is never
    // run.
    Recorder(int port, Encoding encoding) : socket(io), encoding(encoding)
    {
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    }

    // Sends a request and records everything up to and including its answer.
    void call(const std::string &method, Json params)
    {
        // Ids start at 1 and rise with each call, so the answer can be told from the frames that
        // come before it.
        const auto id = ++last_id;
        const auto payload = wire::serialize(wire::makeRequest(id, method, std::move(params)), encoding);
        asio::write(socket, asio::buffer(wire::encodeFrameHeader(payload.size()) + payload));
        while (true) {
            std::string header(wire::kFrameHeaderSize, '\0');
            asio::read(socket, asio::buffer(header));
            std::size_t size = 0;
            for (const char byte : header) {
                // The first header byte is the most significant: bytes 01 02 give (1 << 8) | 2 =
                // 258.
                size = (size << 8) | static_cast<unsigned char>(byte);
            }
            std::string body(size, '\0');
            asio::read(socket, asio::buffer(body));
            // Each frame is kept with its header, including notifications that arrive before the
            // answer, so splitFrames can cut bytes() back into the same frames.
            received += header + body;
            Json message;
            // Messages that fail to deserialize, or that carry another id or none, are kept and
            // reading goes on; only the matching id ends the call.
            if (wire::deserialize(body, encoding, message) && message.value("id", Json()) == Json(id)) {
                return;
            }
        }
    }

    const std::string &bytes() const { return received; }

private:
    asio::io_context io;
    asio::ip::tcp::socket socket;
    Encoding encoding;
    int64_t last_id = 0;
    std::string received;
};

// 120 varied messages plus one edge case, 121 in all. Level cycles 0 to 3, every third code
// repeats, the source cycles R1 to R4, and each message has 0 to 4 args, the third of which
// carries bytes outside ASCII. The last message has a negative timestamp and level, an empty
// source, and a long and an empty arg.
std::vector<RobotMsg> messages()
{
    std::vector<RobotMsg> batch;
    for (int i = 0; i < 120; ++i) {
        RobotMsg message;
        message.timestamp = 1700000000000LL + i * 7919LL;
        message.level = i % 4;
        message.code = i % 3 == 0 ? 30045 : 11000 + i;
        message.source = "R" + std::to_string(1 + i % 4);
        for (int a = 0; a < i % 5; ++a) {
            message.args.push_back(a == 2 ? "Gelenk \xC3\xBC" + std::to_string(i) : std::to_string(a * i));
        }
        batch.push_back(message);
    }
    batch.push_back(RobotMsg{-1, -7, 0, "", {std::string(300, 'x'), ""}});
    return batch;
}

// The outputs of the four robots, prefixed R1_ to R4_.
Json robotTopics()
{
    // 4 robots times 8 suffixes gives 32 names, the size the recorded test expects for
    // types.at(0).
    Json names = Json::array();
    for (const char *robot : {"R1", "R2", "R3", "R4"}) {
        for (const char *suffix : {"actual_q", "actual_TCP_pose", "robot_mode", "safety_mode", "joint_mode",
                                   "actual_payload", "is_simulation_enabled", "target_speed_fraction"}) {
            names.push_back(std::string(robot) + "_" + suffix);
        }
    }
    return names;
}

// Creates or truncates the file and writes the bytes unchanged.
void write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: record_wire_stream <directory>\n";
        // Wrong argument count exits with 2 before anything is started.
        return 2;
    }
    const std::string directory = argv[1];
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = 4;
    // With manual stepping, the loop below decides when the simulator advances.
    options.manual_stepping = true;
    temla::korvu_sim::Simulator sim(options);
    sim.start();
    const auto robots = sim.robotNames();

    Recorder realtime(sim.realtimePort(), Encoding::MsgPack);
    realtime.call(wire::kLogin, Json::array({"admin", "admin"}));
    realtime.call(wire::kGetOutputMaps, Json::array());
    // The last element numbers the channel: the recorded test finds this call's 32 outputs under
    // types.at(0).
    realtime.call(wire::kSetTopic, Json::array({false, robotTopics(), 1000.0, 0}));
    realtime.call(
        wire::kSetTopic,
        Json::array({false,
                     {"runtime_state", "runtime_context", "modbus_signals", "gripper_status",
                      "R1_collision_level", "R1_standard_digital_input_bits", "R2_tool_digital_output_bits"},
                     250.0,
                     1}));
    realtime.call(wire::kSetTopic, Json::array({false, {"R1_message"}, 100.0, 2}));
    // Subscribing to an output that does not exist records the answer to a rejected topic.
    realtime.call(wire::kSetTopic, Json::array({false, {"no_such_output"}, 100.0, 3}));
    const auto batch = messages();
    // 121 / 2 = 60 messages go in before stepping and the other 61 at the fifth step.
    const auto half = batch.begin() + static_cast<std::ptrdiff_t>(batch.size() / 2);
    sim.injectMessages({batch.begin(), half});
    for (int i = 0; i < 12; ++i) {
        // At step 4 the second batch and the mode changes for robots 2 and 3 arrive, so the later
        // frames differ from the earlier ones.
        if (i == 4) {
            sim.injectMessages({half, batch.end()});
            sim.setRobotMode(2, RobotModeType::Idle);
            sim.setSafetyMode(3, SafetyModeType::ProtectiveStop);
        }
        sim.step();
    }
    // Reading up to the ping's answer takes in whatever arrives before that answer.
    realtime.call(wire::kPing, Json::array());

    // The RPC port is recorded in JSON encoding and the realtime port in MsgPack, so both decoders
    // are covered.
    Recorder rpc(sim.rpcPort(), Encoding::Json);
    rpc.call(wire::kLogin, Json::array({"admin", "admin"}));
    rpc.call("getRobotNames", Json::array());
    rpc.call("RobotConfig.getDof", Json::array({robots.at(0)}));
    rpc.call("RobotConfig.getKinematicsParam", Json::array({robots.at(1), true}));
    // A method that does not exist, so the stream holds an error answer.
    rpc.call("RobotConfig.getNothing", Json::array());
    rpc.call(wire::kPing, Json::array());
    sim.stop();

    Json expected{{"realtime", Json::array()}, {"rpc", Json::array()}};
    // The channel types are filled from the realtime stream's topic results, in order, before its
    // frames are decoded.
    wire::testing_support::ChannelTypes types;
    // The expected values are decoded from the recorded bytes themselves, with the same helpers
    // the test uses.
    for (const auto &frame : wire::testing_support::splitFrames(realtime.bytes())) {
        expected["realtime"].push_back(
            wire::testing_support::decodedMessage(frame, Encoding::MsgPack, types));
    }
    for (const auto &frame : wire::testing_support::splitFrames(rpc.bytes())) {
        expected["rpc"].push_back(wire::testing_support::decodedMessage(frame, Encoding::Json, types));
    }
    write(directory + "/realtime.bin", realtime.bytes());
    write(directory + "/rpc.bin", rpc.bytes());
    write(directory + "/expected.json", expected.dump(1) + "\n");
    return 0;
}
