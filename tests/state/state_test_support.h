/*
 * Provides shared pieces for the realtime state tests: builders of crafted frames for three
 * channels as InputParser value lists, a recorder that turns the cache's mode signals into
 * Emission records, and the SimulatedCache fixture. A test calls start first, which builds the
 * simulator with default robots and lets the test adjust its options, connects and logs in the RPC
 * and realtime clients, and builds the cache on them. After that it usually calls
 * loginAndSubscribe, then stepFrame once per frame it wants delivered. TearDown destroys the cache
 * before the clients and stops the simulator last.
 */
#pragma once

// Shared helpers of the realtime state tests: crafted realtime frames, a recorder of the cache's
// signals and log lines, and a fixture that runs the cache against the simulator.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <korvu_sdk/korvu_sdk.h>
#include <korvu_sim/simulator.h>

#include "robot_proxy/realtime_robot_state.h"
#include "state/realtime_robot_state_p.h"
#include "test_support/log_capture.h"
#include "test_support/signal_recorder.h"
#include "test_support/wait.h"

namespace state_test
{

using namespace temla::korvu_sdk;
using temla::common_interface::GripperStatus;
using temla::common_interface::JointStateType;
using temla::common_interface::Payload;
using temla::common_interface::RobotModeType;
using temla::common_interface::RuntimeState;
using temla::common_interface::SafetyModeType;
using Value = InputParser::Value;

using test_support::LogCapture;
using test_support::waitUntil;

// Values of one robot's block in a channel 0 frame; every vector is filled from tag so that the
// destination of each value can be told apart.
struct StateRobot {
    // Each field gets its own offset from tag, so a misrouted value shows up. With tag 1.0, q is
    // six 1.1s, tcp_pose six 1.4s, and handle_status is 10.
    explicit StateRobot(double tag, RobotModeType mode = RobotModeType::Running,
                        SafetyModeType safety = SafetyModeType::Normal)
        : payload(tag, {tag, tag, tag}, {tag, tag, tag}, std::vector<double>(9, tag)),
          q(6, tag + 0.1),
          qd(6, tag + 0.2),
          current(6, tag + 0.3),
          robot_mode(mode),
          safety_mode(safety),
          tcp_pose(6, tag + 0.4),
          tcp_speed(6, tag + 0.5),
          tool_pose(6, tag + 0.6),
          handle_status(static_cast<int32_t>(tag * 10)),
          tcp_force(6, tag + 0.7),
          tcp_force_sensor(6, tag + 0.8)
    {
    }

    // Fields with fixed defaults; the encoder ticks are sent only when with_enc_tick is set.
    bool simulation = true;
    double speed_fraction = 0.5;
    Payload payload;
    std::vector<double> q, qd, current;
    RobotModeType robot_mode;
    SafetyModeType safety_mode;
    std::vector<double> tcp_pose, tcp_speed, tool_pose;
    int32_t handle_status;
    std::vector<double> tcp_force, tcp_force_sensor;
    bool with_enc_tick = false;
    std::vector<int32_t> enc_tick{7, 8};
};

// Layout: runtime state, runtime context, then fourteen values per robot in this order, plus the
// encoder ticks when asked for. The default context of -1, -1 is used when a test does not care
// about it.
inline std::vector<Value> stateFrame(const std::vector<StateRobot> &robots,
                                     RuntimeState state = RuntimeState::Stopped,
                                     std::vector<int32_t> context = {-1, -1})
{
    std::vector<Value> values{state, std::move(context)};
    for (const StateRobot &r : robots) {
        values.insert(values.end(), {r.simulation, r.speed_fraction, r.payload, r.q, r.qd, r.current,
                                     r.robot_mode, r.safety_mode, r.tcp_pose, r.tcp_speed, r.tool_pose,
                                     r.handle_status, r.tcp_force, r.tcp_force_sensor});
        if (r.with_enc_tick) {
            values.emplace_back(r.enc_tick);
        }
    }
    return values;
}

inline std::vector<Value> electricalFrame(int robots, double tag)
{
    std::vector<Value> values;
    for (int i = 0; i < robots; ++i) {
        // Each robot's values are offset by its index. With tag 2, robot 1 gets vectors of 3 and
        // 3.5 and scalars 4, 5 and 6.
        const double t = tag + i;
        values.insert(values.end(),
                      {std::vector<double>(6, t), std::vector<double>(6, t + 0.5),
                       std::vector<JointStateType>(6, JointStateType::Busy), t + 1, t + 2, t + 3});
    }
    return values;
}

struct IoWords {
    int64_t standard_in = 0, tool_in = 0, configurable_in = 0;
    int32_t link_in = 0;
    int64_t standard_out = 0, tool_out = 0, configurable_out = 0;
    int32_t link_out = 0;
};

inline std::vector<Value> ioFrame(const std::vector<IoWords> &robots, std::vector<int32_t> modbus_values = {},
                                  std::vector<int32_t> modbus_errors = {})
{
    // The Modbus values and errors come first, then fifteen values per robot.
    std::vector<Value> values{std::move(modbus_values), std::move(modbus_errors)};
    // Counts from 1, so the first robot's leading values are 1, 1.1 and 1.2 and the second robot's
    // are 2, 2.1 and 2.2.
    int32_t tag = 1;
    for (const IoWords &w : robots) {
        const double t = tag;
        values.insert(values.end(),
                      {tag, t + 0.1, t + 0.2, w.standard_in, w.tool_in, w.configurable_in, w.link_in,
                       w.standard_out, w.tool_out, w.configurable_out, w.link_out, std::vector<double>{t},
                       std::vector<double>{t, t}, std::vector<double>{t, t, t}, std::vector<double>{}});
        ++tag;
    }
    return values;
}

// What the cache emitted, in order, as seen by a receiver connected directly.
struct Emission {
    // index is -1 for the runtime signal, which has no robot.
    enum Kind { Runtime, Safety, Robot } kind;
    int index;
    int value;
    bool operator==(const Emission &o) const
    {
        return kind == o.kind && index == o.index && value == o.value;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Emission &e)
{
    // Indexed by kind, so the order must follow the enum.
    static const char *const names[] = {"runtime", "safety", "robot"};
    return out << names[e.kind] << "(" << e.index << ", " << e.value << ")";
}

// The cache's three mode signals as Emissions (its other signals are left out), recorded by the
// shared recorder on a direct connection.
class SignalRecorder
{
public:
    // The comma operator runs registerModeTypes before the inner recorder is built on the cache,
    // so the types are known before any signal is recorded.
    explicit SignalRecorder(RealtimeRobotState &cache) : recorder((registerModeTypes(), &cache)) {}

    // Runs on the emitting thread at each emission, after it is recorded.
    void onEmission(std::function<void(const Emission &)> hook)
    {
        recorder.onRecord([hook = std::move(hook)](const test_support::SignalRecorder::Entry &entry) {
            Emission emission{};
            // Signals other than the three mode signals are dropped before the hook.
            if (hook && toEmission(entry, emission)) {
                hook(emission);
            }
        });
    }

    // Rebuilt from the inner recorder on each call, keeping only mode signals in emission order.
    std::vector<Emission> all() const
    {
        std::vector<Emission> emissions;
        Emission emission{};
        for (const auto &entry : recorder.all()) {
            if (toEmission(entry, emission)) {
                emissions.push_back(emission);
            }
        }
        return emissions;
    }

    int count(Emission::Kind kind) const
    {
        int n = 0;
        for (const Emission &e : all()) {
            n += e.kind == kind;
        }
        return n;
    }

    void clear() { recorder.clear(); }

private:
    // The recorder keeps enumeration arguments as ints once their types are known to Qt.
    static void registerModeTypes()
    {
        qRegisterMetaType<RuntimeState>("RuntimeState");
        qRegisterMetaType<SafetyModeType>("SafetyModeType");
        qRegisterMetaType<RobotModeType>("RobotModeType");
    }

    // False for a signal that is not a mode signal.
    static bool toEmission(const test_support::SignalRecorder::Entry &entry, Emission &emission)
    {
        if (entry.signature.startsWith("runtimeStateChanged(")) {
            // The runtime signal carries only the state; the safety and robot signals carry the
            // robot index and then the mode.
            emission = {Emission::Runtime, -1, entry.args.value(0).toInt()};
            return true;
        }
        const bool safety = entry.signature.startsWith("safetyModeChanged(");
        if (!safety && !entry.signature.startsWith("robotModeChanged(")) {
            return false;
        }
        emission = {safety ? Emission::Safety : Emission::Robot, entry.args.value(0).toInt(),
                    entry.args.value(1).toInt()};
        return true;
    }

    test_support::SignalRecorder recorder;
};

// The cache on clients logged in to a simulator that sends frames only when stepped.
class SimulatedCache : public ::testing::Test
{
protected:
    void start(int robot_count, const std::function<void(temla::korvu_sim::SimulatorOptions &)> &adjust = {})
    {
        temla::korvu_sim::SimulatorOptions options;
        // The simulator sends nothing until step is called.
        options.manual_stepping = true;
        for (int i = 0; i < robot_count; ++i) {
            options.robots.push_back(temla::korvu_sim::makeDefaultRobot(i));
        }
        if (adjust) {
            // Runs before the simulator is built, so a test can replace or change the robot list.
            adjust(options);
        }
        sim = std::make_unique<temla::korvu_sim::Simulator>(options);
        sim->start();
        rpc = std::make_shared<RpcClient>(0);
        rtde = std::make_shared<RtdeClient>(0);
        ASSERT_EQ(rpc->connect(sim->host(), sim->rpcPort()), 0);
        ASSERT_EQ(rtde->connect(sim->host(), sim->realtimePort()), 0);
        ASSERT_EQ(rpc->login("admin", "admin"), 0);
        ASSERT_EQ(rtde->login("admin", "admin"), 0);
        rpc->setRequestTimeout(2000);
        // The cache gets the clients only after both are connected and logged in.
        cache = std::make_unique<RealtimeRobotState>(rpc, rtde);
    }

    void loginAndSubscribe()
    {
        // The login refresh runs before subscribing.
        cache->updateRobotInformationOnLogin();
        cache->configSubscribe();
    }

    // One frame on every channel; returns once the cache has decoded its channel 0 frame.
    void stepFrame()
    {
        ++frame_number;
        // The frame number is sent as the line number of the runtime context, so the wait below
        // can tell when this frame's channel 0 data has been decoded.
        sim->setRuntimeContext(1, frame_number);
        sim->step();
        ASSERT_TRUE(waitUntil([&] { return cache->getLineNumber() == frame_number; })) << frame_number;
    }

    void TearDown() override
    {
        // The cache goes first, while the clients it was given still exist; sim is null if start
        // never ran.
        cache.reset();
        rtde.reset();
        rpc.reset();
        if (sim) {
            sim->stop();
        }
    }

    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::shared_ptr<RpcClient> rpc;
    std::shared_ptr<RtdeClient> rtde;
    std::unique_ptr<RealtimeRobotState> cache;
    // Counts the frames stepped and is matched against the cache's line number.
    int frame_number = 0;
};

}  // namespace state_test
