// The controller model on its own, stepped by hand: circular moves and Cartesian jogging.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "korvu_sdk/api.h"
#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_math.h"

namespace operate_test
{
namespace
{

using namespace std::chrono_literals;
using temla::common_interface::RobotModeType;
namespace result = temla::common_interface::command_result;

// The joint positions SetUp moves to; the last test expects them back exactly.
const std::vector<double> kWorkPose{0.3, -1.2, 1.5, -1.8, -1.5, 0.4};

std::string jsonList(const std::vector<double> &values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char value[40];
        // %.17g prints enough digits for each double to parse back to the same value, which lets
        // the exact comparison with kWorkPose hold.
        std::snprintf(value, sizeof value, "%.17g", values[i]);
        text += (i ? "," : "") + std::string(value);
    }
    return text + "]";
}

class SteppedController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temla::korvu_sim::SimulatorOptions options;
        // With manual stepping, time advances only in step(), so each test decides exactly how far
        // the controller runs.
        options.manual_stepping = true;
        sim = std::make_unique<temla::korvu_sim::Simulator>(options);
        sim->start();
        const auto model = sim->robot(0);
        // The DH rows, in the order alpha, a, d, theta, are kept for tcp().
        dh = {model.real_kinematics.at("alpha"), model.real_kinematics.at("a"), model.real_kinematics.at("d"),
              model.real_kinematics.at("theta")};
        // Every test starts with the robot moved to kWorkPose and at rest.
        ASSERT_EQ(command("MotionControl.moveJoint", jsonList(kWorkPose) + ", 10, 100"), result::kAccepted);
        ASSERT_TRUE(stepUntilSteady());
    }

    int command(const std::string &method, const std::string &rest)
    {
        // The robot name goes first in the JSON array: ("RobotManage.setOperationalMode", "2")
        // sends ["robot1", 2], and an empty rest sends ["robot1"].
        return sim->command(method, "[\"robot1\"" + (rest.empty() ? "" : ", " + rest) + "]");
    }

    // Steps at most max_steps times (20 ms each), checking after each; true once steady.
    bool stepUntilSteady(int max_steps = 500, const std::function<void()> &each = {})
    {
        for (int k = 0; k < max_steps; ++k) {
            sim->step();
            if (each) {
                // each runs after the step and before the steady check, so the final step is
                // sampled too.
                each();
            }
            if (sim->isSteady(0)) {
                return true;
            }
        }
        return false;
    }

    std::vector<double> tcp()
    {
        std::vector<double> pose;
        // pose[0] to pose[2] hold the TCP position the tests measure.
        temla::robot_math::forwardKinematics(pose, sim->jointPositions(0), {}, dh, {}, -1);
        return pose;
    }

    std::unique_ptr<temla::korvu_sim::Simulator> sim;
    std::vector<std::vector<double>> dh;
};

}  // namespace

TEST_F(SteppedController, CircularMoveKeepsTheTcpOnTheCircle)
{
    // Relative to start, via is at (5 cm, 5 cm) and end at (10 cm, 0) in x and y, so the center is
    // start + (5 cm, 0, 0) and the radius is 5 cm.
    const std::vector<double> start = tcp();
    std::vector<double> via = start, end = start;
    via[0] += 0.05, via[1] += 0.05;
    end[0] += 0.10;
    std::vector<double> center;
    double radius = 0.0;
    ASSERT_TRUE(temla::robot_math::circleCenter(start, via, end, center, radius));

    ASSERT_EQ(command("MotionControl.moveCircle", jsonList(via) + ", " + jsonList(end) + ", 0.2, 1.0"),
              result::kAccepted);
    // worst records the largest radial deviation over all steps; passed_via turns true once the
    // TCP comes within 5 mm of via.
    double worst = 0.0;  // |distance from the center - radius|, m
    bool passed_via = false;
    ASSERT_TRUE(stepUntilSteady(500, [&] {
        const auto p = tcp();
        worst = std::max(worst,
                         std::abs(std::hypot(p[0] - center[0], p[1] - center[1], p[2] - center[2]) - radius));
        passed_via = passed_via || std::hypot(p[0] - via[0], p[1] - via[1], p[2] - via[2]) < 0.005;
    }));
    EXPECT_LT(worst, 1e-6);
    EXPECT_TRUE(passed_via);
    const auto p = tcp();
    // The move must also finish within 1 µm of end.
    EXPECT_LT(std::hypot(p[0] - end[0], p[1] - end[1], p[2] - end[2]), 1e-6);
}

TEST_F(SteppedController, CartesianJogMovesTheTcpAlongTheTwistAndStopsWithTheWatchdog)
{
    ASSERT_EQ(command("RobotManage.setOperationalMode", "2"), result::kAccepted);
    const std::vector<double> start = tcp();
    ASSERT_EQ(command("MotionControl.speedLine", "[0.05, 0, 0, 0, 0, 0], 1.0, 0.3"), result::kAccepted);
    // At most 100 steps (2 s) are allowed, so the jog must come to rest on its own, with no
    // further command.
    ASSERT_TRUE(stepUntilSteady(100));
    const auto p = tcp();
    // Ramp 0.05 s, about 0.25 s at 0.05 m/s, ramp down: about 1.5 cm along x, nothing across.
    EXPECT_GT(p[0] - start[0], 0.01);
    EXPECT_LT(p[0] - start[0], 0.02);
    // Drift across the twist, in y and z, stays under 1 mm.
    EXPECT_LT(std::hypot(p[1] - start[1], p[2] - start[2]), 1e-3);
}

TEST_F(SteppedController, ModeTransitionsTakeTheConfiguredTimes)
{
    const auto timings = sim->robot(0).timings;
    // Steps of 20 ms until the mode changes; the count must match the timing to one step.
    auto steps_until = [&](RobotModeType mode) {
        int steps = 0;
        // The cap of 1000 steps (20 s) ends the loop if the mode never comes, and the timing check
        // then fails instead of the test hanging.
        while (sim->robot(0).robot_mode != mode && steps < 1000) {
            sim->step();
            ++steps;
        }
        return steps;
    };
    // The tolerance is one step: a timing of 1.0 s accepts 49 to 51 steps.
    auto expect_steps = [](int steps, double seconds) { EXPECT_NEAR(steps * 0.02, seconds, 0.02 + 1e-9); };
    ASSERT_EQ(command("RobotManage.poweroff", ""), result::kAccepted);
    // The mode changes on the command itself, before any step.
    EXPECT_EQ(sim->robot(0).robot_mode, RobotModeType::PowerOffing);
    expect_steps(steps_until(RobotModeType::PowerOff), timings.power_off);
    ASSERT_EQ(command("RobotManage.poweron", ""), result::kAccepted);
    EXPECT_EQ(sim->robot(0).robot_mode, RobotModeType::PowerOn);
    expect_steps(steps_until(RobotModeType::Idle), timings.power_on);
    ASSERT_EQ(command("RobotManage.startup", ""), result::kAccepted);
    EXPECT_EQ(sim->robot(0).robot_mode, RobotModeType::BrakeReleasing);
    expect_steps(steps_until(RobotModeType::Running), timings.brake_release);
    // Exact equality is required; the mode changes alone must not move any joint.
    EXPECT_EQ(sim->jointPositions(0), kWorkPose) << "nothing moved while the modes changed";
}

}  // namespace operate_test
