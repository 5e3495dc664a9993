/*
 * Generates joint motions that a caller advances in steps of dt, each advance() writing positions
 * and speeds into a JointState and returning whether motion continues. Trapezoid gives the
 * accelerate, cruise, decelerate profile for a distance. JointMove runs one profile over the share
 * of the way so all joints arrive together; PathMove runs one over arc length and asks a solver
 * for the joints at each point. Braking ramps every speed linearly to zero, and Jog steers speeds
 * toward a target within speed, acceleration and position limits.
 */
#include "trajectory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace temla::korvu_sim
{
namespace
{

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Joint movements below this count as none.
constexpr double kNegligible = 1e-12;

class JointMove : public Motion
{
public:
    // The profile runs over 1.0, the whole way, with speed and acceleration already given as
    // shares per second.
    JointMove(std::vector<double> from, std::vector<double> to, double speed, double acceleration)
        : from(std::move(from)), to(std::move(to)), profile(1.0, speed, acceleration)
    {
    }
    bool advance(double dt, JointState &joints) override
    {
        t = std::min(t + dt, profile.duration());
        const double s = profile.position(t), sd = profile.speed(t);
        for (size_t j = 0; j < from.size(); ++j) {
            joints.q[j] = from[j] + (to[j] - from[j]) * s;
            // s is the share covered and sd its rate, so joint j gets its delta times each.
            joints.qd[j] = (to[j] - from[j]) * sd;
        }
        if (t < profile.duration()) {
            return true;
        }
        // At the end q is set to to exactly, so rounding in the profile leaves no residue.
        joints.q = to;
        return false;
    }

private:
    std::vector<double> from, to;
    Trapezoid profile;  // of the share of the way covered, 0 to 1
    double t = 0.0;
};

class PathMove : public Motion
{
public:
    PathMove(double length, double speed, double acceleration, PathSolver solver)
        : profile(length, speed, acceleration), solver(std::move(solver))
    {
    }
    bool advance(double dt, JointState &joints) override
    {
        // A zero step changes nothing, which also keeps the finite-difference speed below from
        // dividing by zero.
        if (dt <= 0.0) {
            return true;
        }
        t = std::min(t + dt, profile.duration());
        auto q = solver(profile.position(t), joints.q);
        if (!q) {
            // When the solver finds no joints, speeds drop to zero, q stays where it was and the
            // move ends.
            std::fill(joints.qd.begin(), joints.qd.end(), 0.0);
            return false;
        }
        const bool last = t >= profile.duration();
        for (size_t j = 0; j < q->size(); ++j) {
            // Speeds come from the change over this step; the last step reports zero.
            joints.qd[j] = last ? 0.0 : ((*q)[j] - joints.q[j]) / dt;
        }
        joints.q = *q;
        return !last;
    }

private:
    Trapezoid profile;  // of the arc length
    PathSolver solver;
    double t = 0.0;
};

class Braking : public Motion
{
public:
    Braking(std::vector<double> qd, double duration) : qd0(std::move(qd)), duration(duration) {}
    bool advance(double dt, JointState &joints) override
    {
        const double t0 = t;
        t = std::min(t + dt, duration);
        // Exact integral of the linear ramp between t0 and t_.
        auto factor = [this](double t) { return duration > 0.0 ? 1.0 - t / duration : 0.0; };
        for (size_t j = 0; j < qd0.size(); ++j) {
            // Trapezoid rule on a linear ramp: qd0 1, duration 1 and one step of 1 move q by 0.5.
            joints.q[j] += qd0[j] * (t - t0) * 0.5 * (factor(t0) + factor(t));
            joints.qd[j] = qd0[j] * factor(t);
        }
        return t < duration;
    }

private:
    std::vector<double> qd0;
    double duration;
    double t = 0.0;
};

}  // namespace

Trapezoid::Trapezoid(double length, double max_speed, double max_acceleration)
    : distance(std::max(0.0, length)), peak(max_speed), acceleration(max_acceleration), ramp(0.0), flat(0.0)
{
    // A non-positive or NaN input (the negated tests catch NaN) gives an empty profile whose
    // position is 0.
    if (distance <= 0.0 || !(max_speed > 0.0) || !(max_acceleration > 0.0)) {
        distance = 0.0;
        return;
    }
    ramp = peak / acceleration;
    // peak*ramp is the distance of both ramps together; when it reaches the length there is no
    // cruise and the peak drops: length 1, speed 2, acceleration 1 give peak 1 and ramp 1 s.
    if (peak * ramp >= distance) {
        peak = std::sqrt(distance * acceleration);
        ramp = peak / acceleration;
    } else {
        // Length 10, speed 2, acceleration 1: ramps of 2 s cover 4, leaving 6 at speed 2, a cruise
        // of 3 s.
        flat = (distance - peak * ramp) / peak;
    }
}

double Trapezoid::position(double t) const
{
    if (distance <= 0.0) {
        return 0.0;
    }
    t = std::clamp(t, 0.0, duration());
    if (t < ramp) {
        return 0.5 * acceleration * t * t;
    }
    if (t < ramp + flat) {
        return 0.5 * peak * ramp + peak * (t - ramp);
    }
    // The final ramp mirrors the first, measured back from the end.
    const double left = duration() - t;
    return distance - 0.5 * acceleration * left * left;
}

double Trapezoid::speed(double t) const
{
    if (distance <= 0.0 || t <= 0.0 || t >= duration()) {
        return 0.0;
    }
    if (t < ramp) {
        return acceleration * t;
    }
    if (t < ramp + flat) {
        return peak;
    }
    return acceleration * (duration() - t);
}

std::unique_ptr<Motion> makeJointMove(const std::vector<double> &from, const std::vector<double> &to,
                                      const std::vector<double> &max_speeds,
                                      const std::vector<double> &max_accelerations)
{
    // The shared profile covers the share s of the way; joint j moves by delta_j * s, so the
    // profile's bounds are the tightest of max_j / |delta_j|.
    double speed = kInfinity, acceleration = kInfinity;
    for (size_t j = 0; j < from.size(); ++j) {
        const double delta = std::abs(to[j] - from[j]);
        if (delta < kNegligible) {
            continue;
        }
        // Joint deltas 2 and 0.5 with speed limits 1 give 0.5 and 2 shares per second; the profile
        // takes 0.5, so the first joint meets its limit.
        speed = std::min(speed, max_speeds[j] / delta);
        acceleration = std::min(acceleration, max_accelerations[j] / delta);
    }
    if (speed == kInfinity) {
        speed = acceleration = 1.0;
    }
    return std::make_unique<JointMove>(from, to, speed, acceleration);
}

std::unique_ptr<Motion> makePathMove(double length, double max_speed, double max_acceleration,
                                     PathSolver joints_at)
{
    return std::make_unique<PathMove>(length, max_speed, max_acceleration, std::move(joints_at));
}

std::unique_ptr<Motion> makeBraking(const JointState &joints, const std::vector<double> &max_decelerations,
                                    std::optional<double> within_seconds)
{
    double duration = 0.0;
    for (size_t j = 0; j < joints.qd.size(); ++j) {
        if (max_decelerations[j] > 0.0) {
            // Duration is the longest time any joint needs at its own limit, e.g. speed 2 at 4 per
            // s² takes 0.5 s; joints without a positive limit are ignored.
            duration = std::max(duration, std::abs(joints.qd[j]) / max_decelerations[j]);
        }
    }
    if (within_seconds) {
        // A shorter within_seconds brakes harder than the limits; every joint still stops at the
        // same moment.
        duration = std::min(duration, *within_seconds);
    }
    return std::make_unique<Braking>(joints.qd, duration);
}

Jog::Jog(SpeedMap speeds_for, std::vector<double> joint_max_speeds,
         std::vector<double> joint_max_accelerations, std::vector<double> q_min, std::vector<double> q_max)
    : speeds_for(std::move(speeds_for)),
      max_speeds(std::move(joint_max_speeds)),
      max_accelerations(std::move(joint_max_accelerations)),
      q_min(std::move(q_min)),
      q_max(std::move(q_max))
{
}

void Jog::set(std::vector<double> new_target, double new_acceleration, double watchdog)
{
    target = std::move(new_target);
    acceleration = new_acceleration;
    watchdog_left = watchdog;
}

bool Jog::advance(double dt, JointState &joints)
{
    std::vector<double> wanted(joints.qd.size(), 0.0);
    // With no watchdog time left, or no speeds from speeds_for, the wanted speeds are zero and the
    // jog brakes.
    if (watchdog_left > 0.0) {
        auto speeds = speeds_for(target, joints.q);
        if (speeds) {
            wanted = *speeds;
        }
    }
    // Joint speeds above a joint's limit scale the whole wanted motion down, keeping its direction.
    double scale = 1.0;
    for (size_t j = 0; j < wanted.size(); ++j) {
        if (std::abs(wanted[j]) > max_speeds[j]) {
            // Wanted 2 on a joint limited to 1 makes scale 0.5 for every joint.
            scale = std::min(scale, max_speeds[j] / std::abs(wanted[j]));
        }
    }
    bool moving = false;
    for (size_t j = 0; j < wanted.size(); ++j) {
        const double step = std::min(acceleration, max_accelerations[j]) * dt;
        // Each speed moves toward its target by at most the smaller acceleration times dt, and
        // position uses the mean of old and new speed.
        const double qd = joints.qd[j] + std::clamp(wanted[j] * scale - joints.qd[j], -step, step);
        double q = joints.q[j] + 0.5 * (joints.qd[j] + qd) * dt;
        joints.qd[j] = qd;
        // A joint that reaches its limit stops there.
        if (q < q_min[j] || q > q_max[j]) {
            q = std::clamp(q, q_min[j], q_max[j]);
            joints.qd[j] = 0.0;
        }
        joints.q[j] = q;
        moving = moving || joints.qd[j] != 0.0;
    }
    return moving || watchdog_left > 0.0;
}

}  // namespace temla::korvu_sim
