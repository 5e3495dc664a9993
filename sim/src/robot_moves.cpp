/*
 * Implements the controller's straight-line and circular Cartesian moves and its joint and
 * Cartesian jogging. Each move validates its arguments and asks motionRefusal whether the robot
 * can move. It then builds a PosePath from the current TCP pose to the target, measures its length
 * and hands both to startCartesianMove. That method samples the path through the
 * inverse-kinematics solver, then starts a path motion that solves each pose as it travels.
 * Jogging keeps one Jog motion in robot.jog and only retargets it while the same kind of jog
 * continues.
 */
#include <Eigen/Geometry>
#include <cstdio>
#include <functional>

#include "controller_messages.h"
#include "kinematics.h"
#include "robot_controller.h"
#include "robot_proxy/robot_math.h"

// The controller's Cartesian moves and jogging.
namespace temla::korvu_sim
{
namespace
{

namespace result = common_interface::command_result;
using namespace controller;

// Points at which a Cartesian path is checked for joint solutions before it is accepted, and the
// largest joint step between two of them that still counts as following the path.
constexpr int kPathCheckPoints = 64;
// Limit on any joint's change between consecutive check points; a larger step is treated as not
// following the path.
constexpr double kMaxJointStepOnPath = 0.3;
// Turning the tool by 1 rad counts as this much travel (m) when a move's length is measured.
constexpr double kRotationTravel = 0.1;

// Compares only the orientation part, elements 3 to 5 read as roll, pitch, yaw. The quaternion
// array is read in w, x, y, z order, and the result is the rotation angle between the two, from 0
// to pi.
double angleBetween(const std::vector<double> &a, const std::vector<double> &b)
{
    auto qa = robot_math::rpy_to_quaternion({a[3], a[4], a[5]});
    auto qb = robot_math::rpy_to_quaternion({b[3], b[4], b[5]});
    Eigen::Quaterniond ea(qa[0], qa[1], qa[2], qa[3]), eb(qb[0], qb[1], qb[2], qb[3]);
    return ea.angularDistance(eb);
}

double distance(const std::vector<double> &a, const std::vector<double> &b)
{
    // Straight-line distance between the positions only (elements 0 to 2).
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

std::string poseText(const std::vector<double> &pose)
{
    std::string text;
    for (size_t k = 0; k < pose.size(); ++k) {
        char value[32];
        // Four decimals, comma-joined: {0.1, -0.25} becomes 0.1000,-0.2500.
        std::snprintf(value, sizeof value, "%.4f", pose[k]);
        text += (k ? "," : "") + std::string(value);
    }
    return text;
}

std::vector<double> blendOrientation(const std::vector<double> &start, const std::vector<double> &end,
                                     const std::vector<double> &position, double u)
{
    // The orientation comes from interpolating start to end at u. Its leading elements are then
    // overwritten by the given position, so the circle point replaces the interpolated one.
    std::vector<double> pose = robot_math::interpolate_pose(start, end, u);
    std::copy(position.begin(), position.end(), pose.begin());
    return pose;
}

// Joint solutions along the path, from the seed on; nullopt when a point has none or the arm would
// have to jump between two of them.
std::optional<std::vector<double>> followPath(const RobotModel &robot, const PosePath &path,
                                              std::vector<double> seed)
{
    // Samples u = 1/64 up to 1; u = 0 is the seed itself. Each solution seeds the next, so the
    // check stays on one branch of solutions along the whole path.
    for (int k = 1; k <= kPathCheckPoints; ++k) {
        auto q = solvePose(robot, path(static_cast<double>(k) / kPathCheckPoints), seed);
        if (!q) {
            return std::nullopt;
        }
        for (size_t j = 0; j < q->size(); ++j) {
            if (std::abs((*q)[j] - seed[j]) > kMaxJointStepOnPath) {
                return std::nullopt;
            }
        }
        seed = *q;
    }
    return seed;
}

}  // namespace

int RobotController::moveLine(const std::vector<double> &pose, double speed, double acceleration)
{
    if (pose.size() != 6 || !allFinite(pose) || !positive(speed) || !positive(acceleration)) {
        return result::kInvalidArgument;
    }
    if (int refusal = motionRefusal(false)) {
        return refusal;
    }
    const std::vector<double> start_pose = currentPose();
    PosePath path = [start_pose, pose](double u) {
        return robot_math::interpolate_pose(start_pose, pose, u);
    };
    // Rotation counts as 0.1 m per rad so that a pure reorientation still has a length. Moving
    // 0.05 m while turning 1 rad gives max(0.05, 0.1) = 0.1.
    const double length =
        std::max(distance(start_pose, pose), kRotationTravel * angleBetween(start_pose, pose));
    return startCartesianMove(path, length, pose, speed, acceleration);
}

int RobotController::moveCircle(const std::vector<double> &via, const std::vector<double> &end, double speed,
                                double acceleration)
{
    if (via.size() != 6 || end.size() != 6 || !allFinite(via) || !allFinite(end) || !positive(speed) ||
        !positive(acceleration)) {
        return result::kInvalidArgument;
    }
    if (int refusal = motionRefusal(false)) {
        return refusal;
    }
    const std::vector<double> start_pose = currentPose();
    std::vector<double> frame, center;
    double arc = 0.0, radius = 0.0;
    // If either helper fails, the command ends with a planning warning before any motion starts.
    // The center is only taken here for the radius.
    if (!robot_math::circleFrameFrom3Poses(start_pose, via, end, frame, arc) ||
        !robot_math::circleCenter(start_pose, via, end, center, radius)) {
        send(kMsgPlanFailed, kLevelWarning);
        return result::kUnreachable;
    }
    auto fq = robot_math::rpy_to_quaternion({frame[3], frame[4], frame[5]});
    const Eigen::Quaterniond rotation(fq[0], fq[1], fq[2], fq[3]);
    const Eigen::Vector3d origin(frame[0], frame[1], frame[2]);
    // Walks the arc in the plane of the circle frame: angle arc*u about the frame's z axis at the
    // found radius, mapped into the base by the frame's rotation and origin. Meanwhile the
    // orientation blends from start to end.
    PosePath path = [=](double u) {
        const double phi = arc * u;
        const Eigen::Vector3d p =
            origin + rotation * Eigen::Vector3d(radius * std::cos(phi), radius * std::sin(phi), 0.0);
        return blendOrientation(start_pose, end, {p.x(), p.y(), p.z()}, u);
    };
    // A radius of 0.2 m and an arc of pi/2 give about 0.314 m, unless 0.1 times the turn from
    // start to end orientation is larger.
    const double length = std::max(radius * arc, kRotationTravel * angleBetween(start_pose, end));
    return startCartesianMove(path, length, end, speed, acceleration);
}

int RobotController::startCartesianMove(const PosePath &path, double length,
                                        const std::vector<double> &target, double speed, double acceleration)
{
    // The pre-check starts from the current joints and only decides acceptance; the motion below
    // solves again as it moves.
    if (!followPath(robot.model, path, robot.joints.q)) {
        send(kMsgOutOfReach, kLevelWarning, {poseText(target)});
        return result::kUnreachable;
    }
    const RobotModel &m = robot.model;
    // Only the first entry of each TCP limit list caps the value. A requested speed of 3 with a
    // limit of 2 moves at 2, and an empty limit list leaves the request unchanged.
    const double v = std::min(speed, m.tcp_max_speeds.empty() ? speed : m.tcp_max_speeds[0]);
    const double a =
        std::min(acceleration, m.tcp_max_accelerations.empty() ? acceleration : m.tcp_max_accelerations[0]);
    // The motion gets its own copy of the model, so later changes to robot.model do not alter a
    // move already running.
    RobotModel model = m;
    start(makePathMove(length, v, a, [model, path, length](double s, const std::vector<double> &seed) {
        // s is the distance travelled so far. A zero length maps straight to the target at u = 1
        // instead of dividing by zero.
        return solvePose(model, path(length > 0.0 ? s / length : 1.0), seed);
    }));
    return result::kAccepted;
}

int RobotController::speedJoint(const std::vector<double> &qd, double acceleration, double watchdog)
{
    if (!validJoints(qd) || !positive(acceleration) || !positive(watchdog)) {
        return result::kInvalidArgument;
    }
    return jog(qd, acceleration, watchdog, false);
}

int RobotController::speedLine(const std::vector<double> &twist, double acceleration, double watchdog)
{
    if (twist.size() != 6 || !allFinite(twist) || !positive(acceleration) || !positive(watchdog)) {
        return result::kInvalidArgument;
    }
    return jog(twist, acceleration, watchdog, true);
}

int RobotController::jog(const std::vector<double> &target, double acceleration, double watchdog,
                         bool cartesian)
{
    if (int refusal = motionRefusal(true)) {
        return refusal;
    }
    // A jog of the other kind is replaced: the joints keep their speeds and follow the new target.
    if (!robot.jog || robot.jog_is_cartesian != cartesian) {
        const RobotModel &m = robot.model;
        Jog::SpeedMap speeds_for;
        if (cartesian) {
            // A Cartesian jog turns the twist into joint speeds at the current joints each time it
            // is asked; a joint jog passes the requested speeds through unchanged.
            speeds_for = [model = m](const std::vector<double> &twist, const std::vector<double> &q) {
                return jointSpeedsFor(model, q, twist);
            };
        } else {
            speeds_for = [](const std::vector<double> &qd, const std::vector<double> &) {
                return std::optional<std::vector<double>>(qd);
            };
        }
        auto motion =
            std::make_unique<Jog>(std::move(speeds_for), m.joint_max_speeds, m.joint_max_accelerations,
                                  m.joint_min_positions, m.joint_max_positions);
        // The raw pointer is taken before motion is moved into start, because the move leaves
        // motion empty.
        Jog *raw = motion.get();
        start(std::move(motion));
        robot.jog = raw;
        robot.jog_is_cartesian = cartesian;
    }
    // A jog of the same kind only gets a new target, acceleration and watchdog; the running motion
    // and its current speeds are kept.
    robot.jog->set(target, acceleration, watchdog);
    return result::kAccepted;
}

}  // namespace temla::korvu_sim
