// Snapshots: one frame's values on a moving arm, the sequence, stale, the change emitted and the
// display pacing.
#include <QCoreApplication>

#include <cmath>

#include "korvu_sdk/api.h"
#include "robot_proxy/robot_math.h"
#include "session_fixture.h"
#include "test_support/kinematics.h"

namespace session_test
{
namespace
{

using temla::korvu_sdk::IoBank;
using temla::korvu_sdk::RobotSnapshot;
using test_support::dhRows;
using test_support::maxDifference;

TEST_F(SessionTest, EverySnapshotOfAMovingArmIsOneFrame)
{
    openReady();
    const std::vector<double> tool{0.01, -0.02, 0.15, 0.1, -0.2, 0.3};
    // All six offset components are non-zero, so a lost translation or rotation would show in the
    // pose check.
    ASSERT_EQ(session->proxy()->getRobotConfig()->setTcpOffset(tool), 0);
    const auto dh = dhRows(session->proxy()->getDH(true));
    // Recomputes the pose from the snapshot's own joints and compares it with its tcp_pose; both
    // from one frame agree within 1e-9.
    const auto tcp_error = [&](const RobotSnapshot &s) {
        std::vector<double> expected;
        // forwardKinematics returns 0 on success and writes the pose into expected.
        EXPECT_EQ(temla::robot_math::forwardKinematics(expected, s.joint_positions, tool, dh, {}, -1), 0);
        return maxDifference(s.tcp_pose, expected);
    };
    // The offset applies from a frame after the request on.
    ASSERT_TRUE(test_support::waitUntil([&] { return tcp_error(session->snapshot()) < 1e-9; }));
    std::vector<RobotSnapshot> seen;
    // Read on the session thread at each signal and, in between, as fast as the test polls.
    QObject::connect(session.get(), &RobotSession::snapshotChanged,
                     [&] { seen.push_back(session->snapshot()); });
    const auto home = session->snapshot().joint_positions;
    // A working pose away from the stretched-out home, from which a linear move is reachable.
    const std::vector<double> target{0.3, -1.2, 1.5, -1.8, -1.5, 0.4};
    const auto joint = watch(session->moveJoint(target, 1.0, 4.0));
    ASSERT_TRUE(test_support::waitUntil([&] {
        seen.push_back(session->snapshot());
        return joint->finished > 0;
    }));
    EXPECT_EQ(joint->result.outcome, CommandOutcome::Done) << joint->result.text.toStdString();
    auto pose = session->snapshot().tcp_pose;
    // Comma operator: three shifts in one statement, +0.10 in x, -0.05 in y, +0.08 in z.
    pose[0] += 0.10, pose[1] -= 0.05, pose[2] += 0.08;
    const auto line = watch(session->moveLine(pose, 0.2, 1.0));
    ASSERT_TRUE(test_support::waitUntil([&] {
        seen.push_back(session->snapshot());
        return line->finished > 0;
    }));
    EXPECT_EQ(line->result.outcome, CommandOutcome::Done) << line->result.text.toStdString();

    // seen repeats frames; the sequence may never go back, and each new one is checked once.
    std::uint64_t last = 0;
    int moving = 0;
    for (const RobotSnapshot &s : seen) {
        ASSERT_GE(s.sequence, last);
        if (s.sequence == last) {
            continue;
        }
        last = s.sequence;
        moving += maxDifference(s.joint_positions, home) > 1e-6 ? 1 : 0;
        ASSERT_LT(tcp_error(s), 1e-9) << "sequence " << s.sequence;
    }
    // More than 10 distinct frames away from home, so the check ran on a moving arm and not only
    // at rest.
    EXPECT_GT(moving, 10);
    // Both moves finished Done, so the target joints equal the actual ones.
    EXPECT_TRUE(session->snapshot().target_joint_positions == session->snapshot().joint_positions);
}

TEST_F(SessionTest, StaleFromSilenceOrLossUntilTheNextFrame)
{
    openReady();
    EXPECT_FALSE(session->snapshot().stale);
    sim->pauseStreaming();
    // Frames stop but the connection stays up: the snapshot turns stale within 2 s while the state
    // remains Ready.
    ASSERT_TRUE(test_support::waitUntil([&] { return session->snapshot().stale; }, 2s));
    EXPECT_EQ(session->state(), State::Ready);
    sim->resumeStreaming();
    ASSERT_TRUE(test_support::waitUntil([&] { return !session->snapshot().stale; }, 2s));

    int stale_signals = 0;
    // Checked when Reconnecting is signalled, so the snapshot is already stale when listeners
    // learn of the loss.
    QObject::connect(session.get(), &RobotSession::stateChanged, [&](State state) {
        if (state == State::Reconnecting) {
            stale_signals += session->snapshot().stale ? 1 : 0;
        }
    });
    const auto before = session->snapshot().sequence;
    sim->dropConnections(temla::korvu_sim::ServerKind::All);
    ASSERT_TRUE(test_support::waitUntil([&] { return count(State::Reconnecting) == 1; }));
    ASSERT_TRUE(reaches(State::Ready));
    EXPECT_EQ(stale_signals, 1);
    const auto after = session->snapshot();
    EXPECT_FALSE(after.stale);
    EXPECT_GT(after.sequence, before);
}

TEST_F(SessionTest, SnapshotChangedIsPacedByTheDisplayRateAndSilentAtRest)
{
    openReady();
    // At most 10 snapshotChanged per second.
    session->setDisplayRate(10.0);
    int emitted = 0;
    QObject::connect(session.get(), &RobotSession::snapshotChanged, [&] { ++emitted; });
    // At rest nothing changes: no signal, though frames keep coming.
    const auto rest_start = session->snapshot().sequence;
    test_support::waitUntil([] { return false; }, 500ms);
    // Frames rise by more than 5 in 500 ms while emitted stays 0: the signal follows changes, not
    // frames.
    EXPECT_GT(session->snapshot().sequence, rest_start + 5);
    EXPECT_EQ(emitted, 0);

    auto target = session->snapshot().joint_positions;
    target[0] += 1.0;
    const auto move = watch(session->moveJoint(target, 0.5, 2.0));
    const auto started = std::chrono::steady_clock::now();
    const auto frames_before = session->snapshot().sequence;
    test_support::waitUntil([] { return false; }, 1s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto frames = session->snapshot().sequence - frames_before;
    EXPECT_GT(frames, 20u);
    EXPECT_GE(emitted, 3);
    // The bound tracks measured time: 1.02 s gives int(10.2) + 1 = 11 signals at most.
    EXPECT_LE(emitted, static_cast<int>(10.0 * seconds) + 1) << "frames " << frames;
    // Ends the move still running, so teardown does not meet an arm in motion.
    session->stopMotion();
}

TEST_F(SessionTest, EachChangeIsSignalledOnce)
{
    openReady();
    std::vector<RobotModeType> modes;
    std::vector<std::pair<IoBank, quint64>> outputs;
    std::vector<double> fractions;
    QObject::connect(session.get(), &RobotSession::robotModeChanged,
                     [&](RobotModeType m) { modes.push_back(m); });
    QObject::connect(session.get(), &RobotSession::digitalOutputsChanged,
                     [&](IoBank bank, quint64, quint64 changed) { outputs.emplace_back(bank, changed); });
    QObject::connect(session.get(), &RobotSession::speedFractionChanged,
                     [&](double f) { fractions.push_back(f); });
    // Each command waits for its finish, so the changes come one after another.
    ASSERT_TRUE(finishes(watch(session->powerOff())));
    ASSERT_TRUE(finishes(watch(session->setDigitalOutput(IoBank::Tool, 1, true))));
    ASSERT_TRUE(finishes(watch(session->setSpeedFraction(0.25))));
    test_support::waitUntil([] { return false; }, 300ms);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.back(), RobotModeType::PowerOff);
    // No mode appears twice in a row: robotModeChanged fires only when the mode differs.
    for (size_t i = 1; i < modes.size(); ++i) {
        EXPECT_NE(modes[i], modes[i - 1]);
    }
    // Output 1 of the Tool bank is bit 1, so the changed mask is 2, signalled once.
    EXPECT_EQ(outputs, (std::vector<std::pair<IoBank, quint64>>{{IoBank::Tool, 2u}}));
    EXPECT_EQ(fractions, std::vector<double>{0.25});
    // The snapshot holds the same bit in the Tool bank's outputs.
    EXPECT_EQ(session->snapshot().digital_outputs[static_cast<size_t>(IoBank::Tool)] & 2u, 2u);
}

TEST_F(SessionTest, RobotMessagesAndPopups)
{
    openReady();
    std::vector<int> codes;
    std::vector<std::pair<int, QString>> raised;
    std::vector<int> dismissed;
    QObject::connect(session.get(), &RobotSession::messageReceived,
                     [&](int, int code, const QString &, const QString &) { codes.push_back(code); });
    QObject::connect(
        session.get(), &RobotSession::popupRaised,
        [&](int id, int, const QString &title, const QString &) { raised.emplace_back(id, title); });
    QObject::connect(session.get(), &RobotSession::popupDismissed, [&](int id) { dismissed.push_back(id); });
    const auto message = [](int code, int level, std::vector<std::string> args,
                            std::string source = "robot1") {
        temla::common_interface::RobotMsg msg;
        msg.code = code;
        msg.level = level;
        msg.source = std::move(source);
        msg.args = std::move(args);
        return msg;
    };
    // A collision, a popup of the controller and its dismissal, and a message of the other robot.
    sim->injectMessages({message(30014, 1, {"3"}), message(1, 1, {"Check", "Look at the gripper", "0"}),
                         message(2, 3, {"Check"}), message(30014, 1, {"2"}, "robot2")});
    // Waits for the dismissal, the third message; the fourth has source robot2, not the robot 0
    // opened here.
    ASSERT_TRUE(test_support::waitUntil([&] { return !dismissed.empty(); }));
    // codes is exactly the collision and popup message of robot1; the dismissal and robot2's
    // message are not in it.
    EXPECT_EQ(codes, (std::vector<int>{30014, 1}));
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].second, "Check");
    // Two popups were raised, the second titled Check, and the dismissal names that second popup's
    // id.
    EXPECT_EQ(dismissed, std::vector<int>{raised[1].first});
}

}  // namespace
}  // namespace session_test
