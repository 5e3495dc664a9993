/*
 * Builds the motion sample streamed for a robot: joint positions and scaled speeds, modelled
 * currents, encoder ticks, TCP and tool poses, TCP twist, and the payload's weight as a force.
 * sampleMotion caches it in the robot's motion_memo. Within one round the memo is returned
 * untouched; in a new round the sample is recomputed only when positions, speeds, tool offset,
 * payload mass or kinematics differ.
 */
#include "motion.h"

#include <cmath>
#include <utility>

#include "kinematics.h"

namespace temla::korvu_sim
{
namespace
{

// 131072 ticks per revolution; for example, q = π/2 gives lround(32768.0) = 32768.
constexpr double kTicksPerRadian = 131072.0 / (2.0 * 3.14159265358979323846);
constexpr double kGravity = 9.81;
// A joint's current: standstill holding current, a share per rad/s, and the shoulder's load.
constexpr double kHoldingCurrent = 0.4;
constexpr double kCurrentPerSpeed = 0.8;
constexpr double kShoulderCurrent = 1.5;

}  // namespace

double motionScale(const RobotModel &robot)
{
    // For example, a speed fraction of 0.5 at 80 % slow-down gives 0.4.
    return robot.speed_fraction * robot.slow_down_percent / 100.0;
}

std::vector<double> streamedSpeeds(const RobotRuntime &robot)
{
    std::vector<double> qd = robot.joints.qd;
    // Standstill and a stop stream the joints' own speeds, unscaled.
    if (robot.motion && !robot.motion_is_stop) {
        for (double &v : qd) {
            v *= motionScale(robot.model);
        }
    }
    return qd;
}

namespace
{

MotionSample computeSample(const RobotRuntime &robot, std::vector<double> qd)
{
    MotionSample s;
    s.q = robot.joints.q;
    s.qd = std::move(qd);
    const size_t n = s.q.size();
    s.current.resize(n);
    s.enc_ticks.resize(n);
    for (size_t j = 0; j < n; ++j) {
        s.current[j] =
            kHoldingCurrent + kCurrentPerSpeed * std::abs(s.qd[j]) + (j == 1 ? kShoulderCurrent : 0.0);
        s.enc_ticks[j] = static_cast<int>(std::lround(s.q[j] * kTicksPerRadian));
    }
    s.tcp_pose = tcpPose(robot.model, s.q);
    s.tcp_speed = tcpTwist(robot.model, s.q, s.qd);
    s.tool_pose = tcpPose(robot.model, s.q, false);
    // Only the payload's weight, along -z; no torques.
    s.tcp_force = {0.0, 0.0, -robot.model.payload.mass * kGravity, 0.0, 0.0, 0.0};
    return s;
}

bool memoHolds(const MotionMemo &memo, const RobotRuntime &robot, const std::vector<double> &qd)
{
    return memo.sample.q == robot.joints.q && memo.qd == qd && memo.tcp_offset == robot.model.tcp_offset &&
           memo.payload_mass == robot.model.payload.mass && memo.kinematics == robot.model.real_kinematics;
}

}  // namespace

const MotionSample &sampleMotion(const RobotRuntime &robot, std::uint64_t round)
{
    auto &memo = robot.motion_memo;
    // Within one round the state is taken as unchanged, so nothing is compared.
    if (memo && memo->round == round) {
        return memo->sample;
    }
    std::vector<double> qd = streamedSpeeds(robot);
    // Every input computeSample reads must match exactly for the old sample to be kept.
    if (!memo || !memoHolds(*memo, robot, qd)) {
        memo = MotionMemo{round,
                          qd,
                          robot.model.tcp_offset,
                          robot.model.real_kinematics,
                          robot.model.payload.mass,
                          computeSample(robot, qd)};
    }
    // The round is stamped even when the sample is kept, so later calls in this round return at
    // once.
    memo->round = round;
    return memo->sample;
}

}  // namespace temla::korvu_sim
