/*
 * Checks the three path generators and the height-and-tilt correction against hand-computed cases.
 * pathMovel spaces points along a segment, pathMovec steps by angle around the circle through
 * three poses, and pathMoveSpiral winds out from a centre. Degenerate input must give a single
 * start point or an empty path. A randomised test compares pathMovec with an independent frame
 * built from circleCenter. The helpers xs and expectNear reduce paths to their x coordinates and
 * compare vectors element by element.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry_test_support.h"
#include "robot_proxy/robot_math.h"

using namespace temla::robot_math;
using namespace geometry_test;

namespace
{

using Path = std::vector<Vec>;

// Gathers element 0 of each way point, so every point must be non-empty.
Vec xs(Path const &path)
{
    Vec out;
    for (auto const &p : path) {
        out.push_back(p[0]);
    }
    return out;
}

void expectNear(Vec const &actual, Vec const &expected, double tol)
{
    // A fatal assertion here returns only from this helper, and the test goes on running.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tol) << "at " << i;
    }
}

TEST(PathMovel, SpacingAndOffsets)
{
    Vec const start{0, 0, 0, 0, 0, 0}, end{1, 0, 0, 0, 0, 0};
    struct Case {
        double start_offset, end_offset;
        Vec x;
    };
    for (Case const &c :
         {Case{0, 0, {0, 0.3, 0.6, 0.9, 1.0}}, Case{0.5, 0.25, {0.5, 0.75}}, Case{0.9, 0.2, {0.8}}}) {
        Path const path = pathMovel(start, c.start_offset, end, c.end_offset, 0.3);
        expectNear(xs(path), c.x, 1e-12);
        for (auto const &p : path) {
            EXPECT_EQ(p.size(), 6u);
        }
    }
}

TEST(PathMovel, OrientationFollowsTheShareOfLength)
{
    // Length 2 with step 1 gives x = 0, 1, 2. The middle point is half of the way, so its yaw is
    // half of π/2, which is π/4.
    Path const path = pathMovel({0, 0, 0, 0, 0, 0}, 0, {2, 0, 0, 0, 0, kPi / 2}, 0, 1.0);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_TRUE(samePoint(path[1], {1, 0, 0}));
    EXPECT_NEAR(path[1][5], kPi / 4, 1e-12);
}

TEST(PathMovel, DegenerateInputGivesStartOrNothing)
{
    Vec const start{0.1, 0.2, 0.3, 0.1, 0.2, 0.3};
    // Equal positions with different angles give only the start.
    EXPECT_EQ(pathMovel(start, 0, {0.1, 0.2, 0.3, 1, 1, 1}, 0, 0.1), Path{start}) << "coincident ends";
    Vec const end{1, 0, 0, 0, 0, 0};
    double const inf = std::numeric_limits<double>::infinity();
    // A zero, negative, NaN or infinite step gives an empty path, and so does a step so small that
    // the path would have too many points.
    for (double step : {0.0, -0.1, double(NAN), inf, 1e-300}) {
        EXPECT_TRUE(pathMovel(start, 0, end, 0, step).empty()) << step;
    }
    EXPECT_TRUE(pathMovel(start, -inf, end, 0, 0.1).empty());
    EXPECT_TRUE(pathMovel(start, 0, {1, 0, 0, 0, 0}, 0, 0.1).empty());
    EXPECT_TRUE(pathMovel(start, 0, {NAN, 0, 0, 0, 0, 0}, 0, 0.1).empty());
}

TEST(PathMovec, HalfCircleByAngleSteps)
{
    Path const path = pathMovec({1, 0, 0, 0, 0, 0}, 0, {0, 1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, 0, 0.7);
    // On the unit circle, the angles 0, 0.7, 1.4, 2.1 and 2.8 are below π, and the next step, 3.5,
    // passes it, so there are five points.
    ASSERT_EQ(path.size(), 5u) << "the end at π is not included";
    for (std::size_t i = 0; i < path.size(); ++i) {
        double const phi = 0.7 * static_cast<double>(i);
        EXPECT_TRUE(samePoint(path[i], {std::cos(phi), std::sin(phi), 0}, 1e-12)) << i;
    }
}

TEST(PathMovec, FallsBackToTheStraightPath)
{
    Vec const start{0, 0, 0, 0, 0, 0}, end{1, 0, 0, 0, 0, 0};
    Path const straight = pathMovel(start, 0, end, 0, 0.25);
    // A collinear or almost coincident via point falls back to exactly the pathMovel output.
    EXPECT_EQ(pathMovec(start, 0, {0.5, 0, 0, 0, 0, 0}, end, 0, 0.25), straight) << "collinear";
    EXPECT_EQ(pathMovec(start, 0, {0.00001, 0, 0, 0, 0, 0}, end, 0, 0.25), straight) << "via at the start";
    EXPECT_TRUE(pathMovec(start, 0, start, {0, 0.00005, 0, 0, 0, 0}, 0, 0.25).empty()) << "all at the start";
    EXPECT_TRUE(pathMovec(start, 0, {0, 1, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}, 0, 0).empty()) << "zero step";
}

// Random arcs: every way point lies on the circle through the three poses, the angle grows by one step
// per point and the path stops short of the end.
TEST(PathMovec, WayPointsOnTheCircleAndMonotonicInAngle)
{
    geometry_test::Random random(6060);
    int checked = 0;
    for (int trial = 0; trial < 200; ++trial) {
        Eigen::Vector3d const a = random.vector(1), b = random.vector(1), c = random.vector(1);
        if ((b - a).cross(c - a).norm() < 0.05 || (b - a).norm() < 0.05 || (c - a).norm() < 0.05) {
            continue;
        }
        Vec center;
        double radius = 0;
        ASSERT_TRUE(circleCenter(geometry_test::toStdVector3(a), geometry_test::toStdVector3(b),
                                 geometry_test::toStdVector3(c), center, radius));
        Eigen::Vector3d const m = vec(center);
        // The normal follows the order a, b, c, so angles are measured from a towards c through b.
        Eigen::Vector3d const z = (b - a).cross(c - b).normalized();
        Eigen::Vector3d const x = (a - m).normalized(), y = z.cross(x);
        Vec const start = poseOf(a, Eigen::Matrix3d::Identity());
        Vec const via = poseOf(b, Eigen::Matrix3d::Identity());
        Vec const end = poseOf(c, eulerToRotationMatrix(0.2, 0.1, 0.3));
        double const step = random.uniform(0.01, 0.5);
        Path const path = pathMovec(start, 0, via, end, 0, step);
        ASSERT_FALSE(path.empty());
        // The end angle is mapped into [0, 2π).
        double const end_angle = std::fmod(std::atan2((c - m).dot(y), (c - m).dot(x)) + 2 * kPi, 2 * kPi);
        // For example, end_angle 3.0 with step 0.7 gives ceil(4.29) = 5 points, at 0 to 2.8.
        EXPECT_EQ(path.size(), static_cast<std::size_t>(std::ceil(end_angle / step)));
        for (std::size_t i = 0; i < path.size(); ++i) {
            Eigen::Vector3d const d = vec(path[i]) - m;
            EXPECT_NEAR(d.norm(), radius, 1e-9 * std::max(1.0, radius));
            EXPECT_NEAR(d.dot(z), 0, 1e-9 * std::max(1.0, radius));
            double const angle = std::fmod(std::atan2(d.dot(y), d.dot(x)) + 2 * kPi, 2 * kPi);
            // remainder compares the two angles modulo 2π, so a wrap at 2π does not count as an
            // error.
            EXPECT_NEAR(std::remainder(angle - step * static_cast<double>(i), 2 * kPi), 0, 1e-7);
            EXPECT_LT(step * static_cast<double>(i), end_angle);
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(PathMoveSpiral, GrowingRadiusInTheChosenPlane)
{
    // The radius starts at 0.1 and grows by 0.05 per full turn, which is 0.0125 per quarter-turn
    // step. Steps of π/2 over 2π give five points, both ends included, each with only three
    // elements.
    Path const path = pathMoveSpiral({0.1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 2 * kPi, 0.05, 0, kPi / 2);
    Path const expected{{0.1, 0, 0}, {0, 0.1125, 0}, {-0.125, 0, 0}, {0, -0.1375, 0}, {0.15, 0, 0}};
    ASSERT_EQ(path.size(), expected.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_TRUE(samePoint(path[i], vec(expected[i]), 1e-12)) << i;
        EXPECT_EQ(path[i].size(), 3u);
    }
    Path const advancing = pathMoveSpiral({0.1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 4 * kPi, 0, 0.01, 0.1);
    // An advance of 0.01 per turn over two turns (4π) gives z = 0.02.
    EXPECT_NEAR(advancing.back()[2], 0.02, 1e-12) << "two turns advance twice along the normal";
}

TEST(PathMoveSpiral, DegenerateInput)
{
    Vec const start{0.1, 0, 0, 0, 0, 0}, center{0, 0, 0, 0, 0, 0};
    // Plane selectors 3 and -1 are outside the accepted modes.
    EXPECT_TRUE(pathMoveSpiral(start, center, 3, 2 * kPi, 0.05, 0, 0.1).empty());
    EXPECT_TRUE(pathMoveSpiral(start, center, -1, 2 * kPi, 0.05, 0, 0.1).empty());
    EXPECT_TRUE(pathMoveSpiral(center, center, 0, 2 * kPi, 0.05, 0, 0.1).empty()) << "start at the center";
    EXPECT_TRUE(pathMoveSpiral(start, center, 0, 2 * kPi, 0.05, 0, 0).empty());
    EXPECT_TRUE(pathMoveSpiral(start, center, 0, 2 * kPi, 0.05, 0, -0.1).empty());
    // 1e12 rad in steps of 1e-6 would exceed the point limit.
    EXPECT_TRUE(pathMoveSpiral(start, center, 0, 1e12, 0.05, 0, 1e-6).empty()) << "too many way points";
    // The centre has only three elements.
    EXPECT_TRUE(pathMoveSpiral(start, {0, 0, 0}, 0, 2 * kPi, 0.05, 0, 0.1).empty());

    // A non-positive total angle gives one point: radius and advance at the angle, direction at its negative.
    Path const single = pathMoveSpiral(start, center, 0, -kPi / 2, 0.05, 0.04, 0.1);
    ASSERT_EQ(single.size(), 1u);
    // At -π/2, the radius is 0.1 - 0.05/4 = 0.0875 and the advance is 0.04 × (-1/4) = -0.01, at
    // direction +π/2.
    EXPECT_TRUE(samePoint(single[0], {0, 0.1 - 0.0125, -0.01}, 1e-12));
}

TEST(UtlCalDeltaPose, HeightAndTilt)
{
    // delta starts with one element and must come back with six.
    Vec delta{9};
    ASSERT_TRUE(utlCalDeltaPose({0.1, 0.1, 0.1, 0.1}, 0.08, 0.05, 1.0, delta));
    // Four equal readings of 0.1 against a reference of 0.08 give a Z offset of 0.02 and no tilt.
    expectNear(delta, {0, 0, 0.02, 0, 0, 0}, 1e-12);

    // The surface rises along +X with slope 0.1: turning +Z onto its normal is a rotation about -Y.
    double const radius = 0.05, slope = 0.1;
    Vec readings;
    for (int i = 0; i < 8; ++i) {
        // Eight readings around a circle of radius 0.05: the height varies by slope × radius × cos
        // of the angle.
        readings.push_back(0.1 + slope * radius * std::cos(2 * kPi * i / 8));
    }
    ASSERT_TRUE(utlCalDeltaPose(readings, 0.1, radius, 0.5, delta));
    // A gain of 0.5 scales the tilt, giving -0.5 × atan(0.1) about Y.
    expectNear(delta, {0, 0, 0, 0, -0.5 * std::atan(slope), 0}, 1e-9);

    delta = {7};
    EXPECT_FALSE(utlCalDeltaPose({0.1, 0.1, 0.1}, 0.08, 0.05, 1.0, delta));
    EXPECT_FALSE(utlCalDeltaPose({0.1, NAN, 0.1, 0.1}, 0.08, 0.05, 1.0, delta));
    EXPECT_FALSE(utlCalDeltaPose({0, 0, 0, 0}, 0.08, 0.05, 1.0, delta)) << "a plane through the origin";
    EXPECT_EQ(delta, Vec{7});
}

}  // namespace
