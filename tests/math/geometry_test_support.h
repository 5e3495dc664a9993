/*
 * Shared helpers for the path and plane tests. The conversion helpers move points between
 * std::vector and Eigen 3-vectors and turn a pose's three angles into a rotation matrix and back.
 * samePoint and sameRotation are gtest predicates that measure the largest per-component
 * difference and report it when the check fails. Random wraps one seeded std::mt19937 and draws
 * uniform values, vectors in a cube, unit directions and bounded rotations from it, so a test with
 * a fixed seed sees the same inputs on every run.
 */
#pragma once

// Helpers of the geometry, calibration and path tests: seeded random input and comparisons of points
// and of the rotations that angle triples stand for.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "robot_proxy/robot_math.h"

namespace geometry_test
{

inline constexpr double kPi = 3.14159265358979323846;

using Vec = std::vector<double>;

// Reads elements 0 to 2 without checking the size, so the vector must hold at least three values;
// samePoint checks this before calling it.
inline Eigen::Vector3d vec(std::vector<double> const &v)
{
    return {v[0], v[1], v[2]};
}

inline std::vector<double> toStdVector3(Eigen::Vector3d const &v)
{
    return {v.x(), v.y(), v.z()};
}

// Uses pose[3], pose[4] and pose[5] as the three angles, so the pose needs at least six elements.
inline Eigen::Matrix3d rotationOf(std::vector<double> const &pose)
{
    return temla::robot_math::eulerToRotationMatrix(pose[3], pose[4], pose[5]);
}

// Does the reverse of rotationOf: RotationToEuler's triple goes after the position to form a
// six-element pose.
inline std::vector<double> poseOf(Eigen::Vector3d const &p, Eigen::Matrix3d const &r)
{
    Eigen::Vector3d const rpy = temla::robot_math::RotationToEuler(r);
    return {p.x(), p.y(), p.z(), rpy.x(), rpy.y(), rpy.z()};
}

inline ::testing::AssertionResult samePoint(std::vector<double> const &actual,
                                            Eigen::Vector3d const &expected, double tol = 1e-9)
{
    if (actual.size() < 3) {
        return ::testing::AssertionFailure() << "point has " << actual.size() << " elements";
    }
    // The error is the largest absolute component difference. For example, (1, 2, 3) against (1,
    // 2.5, 3) gives 0.5.
    double const off = (vec(actual) - expected).cwiseAbs().maxCoeff();
    // Written as a negation so that a NaN difference, which fails every comparison, also counts as
    // a failure.
    if (!(off <= tol)) {
        return ::testing::AssertionFailure() << "(" << vec(actual).transpose() << ") is not ("
                                             << expected.transpose() << "), off by " << off;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameRotation(std::vector<double> const &pose,
                                               Eigen::Matrix3d const &expected, double tol = 1e-9)
{
    // A rotation needs exactly six elements, whereas samePoint accepts any vector with three or
    // more.
    if (pose.size() != 6) {
        return ::testing::AssertionFailure() << "pose has " << pose.size() << " elements";
    }
    double const off = (rotationOf(pose) - expected).cwiseAbs().maxCoeff();
    if (!(off <= tol)) {
        return ::testing::AssertionFailure() << "rotation off by " << off;
    }
    return ::testing::AssertionSuccess();
}

class Random
{
public:
    explicit Random(unsigned seed) : generator(seed) {}

    double uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(generator);
    }

    Eigen::Vector3d vector(double half_width)
    {
        return {uniform(-half_width, half_width), uniform(-half_width, half_width),
                uniform(-half_width, half_width)};
    }

    // Rejection sampling keeps only cube samples whose norm is between 0.1 and 1. Limiting them to
    // the ball makes the direction uniform, and the lower bound keeps very short vectors out of
    // the normalisation; for example, (0.05, 0, 0) is drawn again.
    Eigen::Vector3d unitVector()
    {
        Eigen::Vector3d v;
        do {
            v = vector(1.0);
        } while (v.norm() < 0.1 || v.norm() > 1.0);
        return v.normalized();
    }

    // The angle is uniform in [-max_angle, max_angle] about a uniformly random axis.
    Eigen::Matrix3d rotation(double max_angle)
    {
        return Eigen::AngleAxisd(uniform(-max_angle, max_angle), unitVector()).toRotationMatrix();
    }

    // Gives callers the same generator for other distributions, so their draws stay part of the
    // one seeded sequence.
    std::mt19937 &engine() { return generator; }

private:
    std::mt19937 generator;
};

}  // namespace geometry_test
