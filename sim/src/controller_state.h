#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvu_protocol/protocol.h"
#include "korvu_protocol/values.h"
#include "korvu_sim/robot_model.h"
#include "message_queue.h"
#include "trajectory.h"

namespace temla::korvu_sim
{

// A robot mode the controller enters by itself after the given simulated seconds.
struct ModeTransition {
    common_interface::RobotModeType to = common_interface::RobotModeType::PowerOff;
    double seconds_left = 0.0;
};

// The streamed motion values of one robot: its joint state as the controller moves it, and the
// poses and speeds robot_math derives from it.
struct MotionSample {
    std::vector<double> q;
    std::vector<double> qd;
    std::vector<double> current;
    std::vector<double> tcp_pose;
    std::vector<double> tcp_speed;
    std::vector<double> tool_pose;
    std::vector<double> tcp_force;
    std::vector<int> enc_ticks;
};

// A motion sample with the inputs it was computed from and the sampling round it was last checked in.
struct MotionMemo {
    std::uint64_t round = 0;
    std::vector<double> qd;  // as streamed
    std::vector<double> tcp_offset;
    KinematicsParams kinematics;
    double payload_mass = 0.0;
    MotionSample sample;
};

struct RobotRuntime {
    RobotModel model;
    JointState joints;  // streamed actual joint positions and speeds
    // The running motion; speeds of a commanded motion scale with the speed fraction, a stop's do not.
    std::unique_ptr<Motion> motion;
    Jog *jog = nullptr;  // motion, when it is a jog
    bool jog_is_cartesian = false;
    bool motion_is_stop = false;
    std::optional<ModeTransition> transition;
    double powered_time = 0.0;  // seconds spent powered, for the joint temperatures
    // The last motion sample: every output of every channel in a tick reads it, and the kinematics
    // run again only when one of its inputs changed. Guarded, like the rest, by the simulator's lock.
    mutable std::optional<MotionMemo> motion_memo;
};

// Everything the simulated controller knows. Not synchronised: the simulator guards it.
struct ControllerState {
    std::vector<RobotRuntime> robots;
    common_interface::RuntimeState runtime_state = common_interface::RuntimeState::Stopped;
    std::vector<int32_t> runtime_context{-1, -1};
    std::vector<std::string> modbus_names;
    std::vector<int32_t> modbus_values;
    std::vector<int32_t> modbus_errors;
    std::vector<common_interface::GripperStatus> grippers;
    std::map<std::string, std::int64_t> registers;
    std::vector<std::vector<std::uint8_t>> pn_slots;
    std::vector<std::vector<std::uint8_t>> eip_tables;
    double clock = 0.0;  // seconds of simulated time
    // Moved on before each frame's values are read: the state does not change within a round, so
    // a robot's motion sample is checked once per round, however many outputs read it.
    std::uint64_t sample_round = 0;
    // Robot messages the model and the program raised, for the realtime server to send.
    MessageQueue outbox;

    // Moves simulated time on: transitions, motions and stops advance.
    void advance(double seconds);
    // A register read: explicit registers first, then the fieldbus tables; nullopt when unknown.
    std::optional<std::int64_t> registerValue(const std::string &name) const;
};

ControllerState makeControllerState(std::vector<RobotModel> robots);

// Output names offered on the realtime server with their InputParser::Type codes.
std::map<std::string, int> outputMaps(const ControllerState &state);

// Reads the current value of one offered output; nullopt when it is no longer offered.
using TopicReader = std::function<std::optional<korvu_protocol::Value>(const ControllerState &)>;

// The reader of an output (not "R1_message"), its name resolved once for every frame of a channel;
// one that reads nullopt when the name is not offered.
TopicReader topicReader(const ControllerState &state, const std::string &name);

inline constexpr const char *kMessageTopic = korvu_protocol::kRobotMessageTopic;

}  // namespace temla::korvu_sim
