// Operating the simulated controller through RobotProxy: modes, moves, stops, jogging, refusals, I/O.
#include <algorithm>
#include <cmath>
#include <functional>

#include "operate_fixture.h"
#include "test_support/kinematics.h"

namespace operate_test
{
namespace
{

using test_support::maxDifference;
using test_support::SignalRecorder;
using test_support::waitUntil;

// A well-conditioned configuration of the default arm (elbow bent, wrist away from singularities).
const std::vector<double> kWorkPose{0.3, -1.2, 1.5, -1.8, -1.5, 0.4};

}  // namespace

TEST_F(Operate, PowerOnAndBrakeReleaseReachRunningThroughEveryMode)
{
    ASSERT_TRUE(waitUntil([&] { return cache->getRobotModeType() == RobotModeType::PowerOff; }));
    sim->resetCallCounts();
    // Connected as an application connects (Qt::AutoConnection): the proxy's own reports and those it
    // forwards from the cache then arrive in the order they were made. A queued recorder would add a
    // second hop to the cache's reports only and could reorder them.
    SignalRecorder recorder(proxy.get(), Qt::AutoConnection);
    bringUp();
    waitUntil([] { return false; }, 100ms);

    // The frames (through the cache) and the mode messages (30045) both report each mode, so a mode may
    // be reported twice: every mode must appear in order, each report must be one of them, and the
    // last one must be Running.
    const std::vector<int> expected{4, 5, 6, 8};
    std::vector<int> reported;
    for (const auto &entry : recorder.named("robotModeChanged")) {
        reported.push_back(entry.args[1].toInt());
    }
    EXPECT_TRUE(std::all_of(reported.begin(), reported.end(), [&](int mode) {
        return std::find(expected.begin(), expected.end(), mode) != expected.end();
    })) << ::testing::PrintToString(reported);
    auto next = expected.begin();
    for (const int mode : reported) {
        if (next != expected.end() && mode == *next) {
            ++next;
        }
    }
    EXPECT_EQ(next, expected.end()) << "not every mode was reported in order: "
                                    << ::testing::PrintToString(reported);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 8);
    // Idle after PowerOn refreshes the robot's information, Running its gravity.
    EXPECT_GE(sim->callCount("RobotConfig.getDof"), 1);
    EXPECT_GE(sim->callCount("RobotConfig.getGravity"), 1);

    ASSERT_EQ(proxy->getRobotManage()->poweroff(), result::kAccepted);
    ASSERT_TRUE(waitUntil([&] { return cache->getRobotModeType() == RobotModeType::PowerOff; }));
}

TEST_F(Operate, JointMoveArrivesWithinTheSpeedBoundScaledByTheSpeedFraction)
{
    bringUp();
    constexpr double k_fraction = 0.5;
    ASSERT_EQ(proxy->getRobotManage()->setSpeedFraction(k_fraction), result::kAccepted);
    const auto model = sim->robot(0);
    const std::vector<double> target{0.6, -2.0, 0.5, -1.2, -0.5, 0.8};

    ASSERT_EQ(proxy->getMotionControl()->moveJoint(target, 10.0, 100.0), result::kAccepted);
    double highest_share = 0.0;  // of the bound, over the streamed speeds
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto qd = cache->getJointSpeeds();
            for (size_t j = 0; j < qd.size(); ++j) {
                highest_share =
                    std::max(highest_share, std::abs(qd[j]) / (model.joint_max_speeds[j] * k_fraction));
            }
            return sim->isSteady(0) && maxDifference(cache->getJointPositions(), target) < 1e-9;
        },
        10s));
    EXPECT_LE(highest_share, 1.0 + 1e-9);
    EXPECT_GT(highest_share, 0.5) << "the move ran well below its bound";
    // The frame that brought the arm within 1e-9 of the target may still carry the last micro-radians
    // per second of the ramp; the frames after it report the arm at rest.
    EXPECT_TRUE(waitUntil([&] { return cache->getJointSpeeds() == std::vector<double>(6, 0.0); }, 1s))
        << ::testing::PrintToString(cache->getJointSpeeds());
}

TEST_F(Operate, LinearMoveKeepsTheStreamedTcpOnTheLine)
{
    bringUp();
    moveTo(kWorkPose);
    ASSERT_TRUE(waitUntil([&] { return maxDifference(cache->getJointPositions(), kWorkPose) < 1e-9; }));
    const std::vector<double> from = cache->getTcpPose();
    std::vector<double> to = from;
    to[0] += 0.10, to[1] -= 0.05, to[2] += 0.08;

    ASSERT_EQ(proxy->getMotionControl()->moveLine(to, 0.25, 1.0), result::kAccepted);
    const double length = std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]);
    double farthest = 0.0;  // from the line, m
    int samples = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto p = cache->getTcpPose();
            // Distance of p from the line: |(p - from) × direction|.
            double d[3], u[3];
            for (int k = 0; k < 3; ++k) {
                d[k] = p[k] - from[k], u[k] = (to[k] - from[k]) / length;
            }
            farthest = std::max(farthest, std::hypot(d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2],
                                                     d[0] * u[1] - d[1] * u[0]));
            ++samples;
            return sim->isSteady(0) && maxDifference(p, to) < 1e-6;
        },
        10s));
    EXPECT_LT(farthest, 1e-6);
    EXPECT_GT(samples, 5);
}

TEST_F(Operate, ProtectiveStopHaltsTheArmWithinTheStopTimeAndHoldsUntilUnlocked)
{
    bringUp();
    auto motion = proxy->getMotionControl();
    ASSERT_EQ(motion->moveJoint({2.0, -0.5, 1.0, -0.5, 1.0, 2.0}, 10.0, 100.0), result::kAccepted);
    ASSERT_TRUE(waitUntil([&] {
        const auto qd = cache->getJointSpeeds();
        return !qd.empty() && std::abs(qd[0]) > 1.0;
    }));

    // Stepped by hand from here: the arm stands still within kStop of the model's time (and the
    // step that ends in).
    sim->setManualStepping(true);
    sim->protectiveStop(0);
    stepModel(kStop + kManualStepSeconds);
    EXPECT_TRUE(sim->isSteady(0));
    sim->setManualStepping(false);
    ASSERT_TRUE(waitUntil([&] { return cache->getSafetyModeType() == SafetyModeType::ProtectiveStop; }));
    const auto halted = sim->jointPositions(0);

    EXPECT_EQ(motion->moveJoint(kWorkPose, 1.0, 1.0), result::kSafetyStop);
    EXPECT_EQ(sim->jointPositions(0), halted);
    EXPECT_EQ(proxy->getRobotManage()->unlockProtectiveStop(), result::kAccepted);
    ASSERT_TRUE(waitUntil([&] { return cache->getSafetyModeType() == SafetyModeType::Normal; }));
    EXPECT_EQ(motion->moveJoint(kWorkPose, 1.0, 1.0), result::kAccepted);
}

TEST_F(Operate, JoggingStopsByItselfWhenTheWatchdogExpires)
{
    bringUp();
    ASSERT_EQ(
        proxy->getRobotManage()->setOperationalMode(temla::common_interface::OperationalModeType::Manual),
        result::kAccepted);
    constexpr double k_watchdog = 0.2, k_speed = 0.5, k_acceleration = 5.0, k_renewed_after = 0.12;
    auto motion = proxy->getMotionControl();
    // Stepped by hand: model time moves only with step().
    sim->setManualStepping(true);
    ASSERT_EQ(motion->speedJoint({0, 0, 0, 0, 0, k_speed}, k_acceleration, k_watchdog), result::kAccepted);
    stepModel(k_renewed_after);
    ASSERT_EQ(motion->speedJoint({0, 0, 0, 0, 0, k_speed}, k_acceleration, k_watchdog), result::kAccepted);
    // Renewed: still moving past the first watchdog period, until the renewed one ends.
    stepModel(k_watchdog - kManualStepSeconds);
    EXPECT_FALSE(sim->isSteady(0));
    // Then it decelerates to standstill.
    stepModel(kManualStepSeconds + k_speed / k_acceleration + kManualStepSeconds);
    EXPECT_TRUE(sim->isSteady(0));
    sim->setManualStepping(false);
    EXPECT_TRUE(motion->isSteady());
    ASSERT_TRUE(waitUntil([&] { return cache->getJointSpeeds() == std::vector<double>(6, 0.0); }));
}

TEST_F(Operate, CommandsTheRobotCannotTakeAreRefusedWithTheirCode)
{
    auto manage = proxy->getRobotManage();
    auto motion = proxy->getMotionControl();
    const auto move = [&] { return motion->moveJoint(kWorkPose, 1.0, 1.0); };
    EXPECT_EQ(move(), result::kNotPowered);
    EXPECT_EQ(manage->startup(), result::kNotPowered);
    ASSERT_EQ(manage->poweron(), result::kAccepted);
    ASSERT_TRUE(sim->waitForRobotMode(0, RobotModeType::Idle, 5s));
    EXPECT_EQ(move(), result::kBrakesHeld);
    ASSERT_EQ(manage->startup(), result::kAccepted);
    ASSERT_TRUE(sim->waitForRobotMode(0, RobotModeType::Running, 5s));

    struct Case {
        const char *what;
        std::function<int()> command;
        int code;
    };
    const std::vector<Case> cases{
        {"a joint outside its limits",
         [&] {
             return motion->moveJoint({7.0, 0, 0, 0, 0, 0}, 1.0, 1.0);
         },
         result::kOutsideJointLimits},
        {"a pose out of reach",
         [&] {
             return motion->moveLine({5.0, 0, 0, 0, 0, 0}, 0.1, 1.0);
         },
         result::kUnreachable},
        {"jogging in Automatic mode",
         [&] {
             return motion->speedJoint({0.1, 0, 0, 0, 0, 0}, 1.0, 0.1);
         },
         result::kAutomaticMode},
        {"a joint list of the wrong length",
         [&] {
             return motion->moveJoint({0.1, 0.2}, 1.0, 1.0);
         },
         result::kInvalidArgument},
        {"a speed fraction above 1", [&] { return manage->setSpeedFraction(1.5); }, result::kInvalidArgument},
        {"an output that does not exist",
         [&] { return proxy->getIoControl()->setStandardDigitalOutput(99, true); }, result::kInvalidArgument},
        {"an unlock without a stop", [&] { return manage->unlockProtectiveStop(); },
         result::kNothingToUnlock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.command(), c.code);
    }
    EXPECT_TRUE(sim->isSteady(0)) << "a refused command moves nothing";

    ASSERT_EQ(move(), result::kAccepted);
    EXPECT_EQ(move(), result::kMoving);
    ASSERT_EQ(motion->stopMove(10.0), result::kAccepted);
    ASSERT_TRUE(sim->waitForSteady(0, 5s));

    ASSERT_EQ(manage->setFreedrive(true), result::kAccepted);
    EXPECT_EQ(move(), result::kFreedriveActive);
    ASSERT_EQ(manage->setFreedrive(false), result::kAccepted);

    sim->protectiveStop(0);
    EXPECT_EQ(move(), result::kSafetyStop);
    ASSERT_EQ(manage->unlockProtectiveStop(), result::kAccepted);

    sim->emergencyStop(0, SafetyModeType::RobotEmergencyStop);
    ASSERT_TRUE(sim->waitForRobotMode(0, RobotModeType::PowerOff, 5s));
    EXPECT_EQ(manage->poweron(), result::kEmergencyStop);
    EXPECT_EQ(move(), result::kEmergencyStop);
    sim->releaseEmergencyStop(0);
    EXPECT_EQ(manage->poweron(), result::kAccepted);
}

TEST_F(Operate, OutputsSetByCommandReadBackThroughTheCache)
{
    auto io = proxy->getIoControl();
    ASSERT_EQ(io->setStandardDigitalOutput(3, true), result::kAccepted);
    ASSERT_EQ(io->setToolDigitalOutput(1, true), result::kAccepted);
    ASSERT_EQ(io->setConfigurableDigitalOutput(5, true), result::kAccepted);
    ASSERT_EQ(io->setStandardAnalogOutput(1, 2.5), result::kAccepted);
    ASSERT_TRUE(waitUntil([&] {
        return cache->getStandardDigitalOutput(3) && cache->getToolDigitalOutput(1) &&
               cache->getConfigurableDigitalOutput(5) && cache->getStandardAnalogOutput(1) == 2.5;
    }));
    EXPECT_FALSE(cache->getStandardDigitalOutput(2));
    EXPECT_FALSE(cache->getConfigurableDigitalOutput(4));
    EXPECT_EQ(cache->getStandardAnalogOutput(0), 0.0);

    ASSERT_EQ(io->setStandardDigitalOutput(3, false), result::kAccepted);
    ASSERT_TRUE(waitUntil([&] { return !cache->getStandardDigitalOutput(3); }));
}

}  // namespace operate_test
