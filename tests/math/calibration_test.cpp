/*
 * Tests the calibration routines of robot_math on synthetic poses whose answers are known.
 * flangeTouching builds flange poses that put a given tool point exactly on a target point, and
 * the two fixtures use it to produce poses for single-point and plane calibration. Random
 * generators are seeded, so every run sees the same poses. Besides the recovered values, most
 * tests check the return codes and that a failing call leaves its outputs as they were, or, where
 * a function does otherwise, exactly what it leaves behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry_test_support.h"
#include "robot_proxy/robot_math.h"

using namespace temla::robot_math;
using namespace geometry_test;

namespace
{

// Solves translation + r·tcp = point for the translation. With r the identity, point (0.45, -0.2,
// 0.08) and tcp (0.012, -0.034, 0.153) the flange sits at (0.438, -0.166, -0.073).
Eigen::Affine3d flangeTouching(Eigen::Vector3d const &point, Eigen::Matrix3d const &r,
                               Eigen::Vector3d const &tcp)
{
    Eigen::Affine3d t = Eigen::Affine3d::Identity();
    t.linear() = r;
    t.translation() = point - r * tcp;
    return t;
}

// Flange poses touching one point with a tool, tilted up to 40° about random axes.
struct TouchedPoint : ::testing::Test {
    Eigen::Vector3d const tcp{0.012, -0.034, 0.153};
    Eigen::Vector3d const point{0.45, -0.2, 0.08};
    geometry_test::Random random{2024};

    FlangePoses poses(int count, double position_noise = 0)
    {
        // normal_distribution needs a positive sigma, so 1 is used when noise is off; it is then
        // never sampled.
        std::normal_distribution<double> noise(0, position_noise > 0 ? position_noise : 1);
        FlangePoses out;
        for (int i = 0; i < count; ++i) {
            Eigen::Affine3d t = flangeTouching(point, random.rotation(0.7), tcp);
            if (position_noise > 0) {
                t.translation() +=
                    Eigen::Vector3d(noise(random.engine()), noise(random.engine()), noise(random.engine()));
            }
            out.push_back(t);
        }
        return out;
    }
};

TEST_F(TouchedPoint, RecoversToolAndPointFromExactPoses)
{
    for (int count : {4, 6, 12}) {
        // Both initial guesses are zero, so convergence cannot come from a good starting point.
        TcpCalibrationResult const result =
            calibrateTcp(poses(count), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
        EXPECT_TRUE(result.converged) << count;
        EXPECT_LT((result.tcp - tcp).norm(), 1e-6) << count;
        EXPECT_LT((result.point - point).norm(), 1e-6) << count;
        // With exact poses the residual must be essentially zero.
        EXPECT_LT(result.error, 1e-12) << count;
    }
}

// Position noise of 0.1 mm (standard deviation, per axis) moves the solution by well under 1 mm.
TEST_F(TouchedPoint, RecoversToolAndPointWithSmallNoise)
{
    for (int trial = 0; trial < 5; ++trial) {
        TcpCalibrationResult const result =
            calibrateTcp(poses(10, 1e-4), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
        EXPECT_TRUE(result.converged);
        // The tolerance is 1 mm, ten times the noise sigma.
        EXPECT_LT((result.tcp - tcp).norm(), 1e-3);
        EXPECT_LT((result.point - point).norm(), 1e-3);
    }
}

TEST_F(TouchedPoint, VectorFormReturnsTheTool)
{
    std::vector<Vec> pose_vectors;
    for (auto const &t : poses(6)) {
        pose_vectors.push_back(from_matrix(t));
    }
    // out starts with two unrelated values so the test shows that they are replaced by a
    // three-element tool, not appended to.
    Vec out{1, 2};
    EXPECT_EQ(calibrate_tcp(pose_vectors, out), 1);
    EXPECT_TRUE(samePoint(out, tcp, 1e-6));
    EXPECT_EQ(out.size(), 3u);
}

// Poses that leave the tool point undetermined converge in the solver's sense; they must not be reported
// as a calibration.
TEST_F(TouchedPoint, UndeterminedPosesAreNotConverged)
{
    // one_axis turns only about one axis, which leaves the tool's component along that axis free;
    // one_orientation repeats a single pose; two_orientations alternates between two.
    Eigen::Vector3d const axis = Eigen::Vector3d(0.2, -0.3, 1).normalized();
    FlangePoses one_axis, one_orientation, two_orientations;
    Eigen::Matrix3d const base = random.rotation(0.5);
    Eigen::Matrix3d const other = random.rotation(0.5) * base;
    for (int i = 0; i < 8; ++i) {
        one_axis.push_back(flangeTouching(point, Eigen::AngleAxisd(0.3 * i - 1, axis) * base, tcp));
        one_orientation.push_back(flangeTouching(point, base, tcp));
        two_orientations.push_back(flangeTouching(point, i % 2 ? base : other, tcp));
    }
    for (auto const *set : {&one_axis, &one_orientation, &two_orientations}) {
        TcpCalibrationResult const result =
            calibrateTcp(*set, Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero());
        EXPECT_FALSE(result.converged);
    }
    // With no poses the initial tool guess comes back unchanged, with zero error and no
    // convergence.
    TcpCalibrationResult const none = calibrateTcp({}, Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6));
    EXPECT_FALSE(none.converged);
    EXPECT_EQ(none.error, 0);
    EXPECT_EQ(none.tcp, Eigen::Vector3d(1, 2, 3));
    EXPECT_FALSE(calibrateTcp(poses(6), Eigen::Vector3d(NAN, 0, 0), Eigen::Vector3d::Zero()).converged);

    Vec out;
    // The vector form is expected to return 1 even for empty input and still to fill three values.
    EXPECT_EQ(calibrate_tcp({}, out), 1);
    EXPECT_EQ(out.size(), 3u);
}

struct TouchedPlane : ::testing::Test {
    Eigen::Vector3d const tcp{-0.02, 0.015, 0.21};
    double const height = 0.3;
    // Every plane point lies at z = 0.3, the same height at which flangePoses touches.
    std::vector<Vec> const plane_points{{0, 0, 0.3}, {1, 0, 0.3}, {0, 1, 0.3}, {0.5, 0.7, 0.3}};

    std::vector<Vec> flangePoses(int count)
    {
        // Seeded afresh on each call, so equal counts give identical poses in every test case.
        geometry_test::Random random(77);
        std::vector<Vec> out;
        for (int i = 0; i < count; ++i) {
            Eigen::Vector3d const touch(random.uniform(-0.5, 0.5), random.uniform(-0.5, 0.5), height);
            out.push_back(from_matrix(flangeTouching(touch, random.rotation(0.8), tcp)));
        }
        return out;
    }
};

TEST_F(TouchedPlane, RecoversToolFromExactTouches)
{
    Vec out;
    // stats starts with one element so the test can see that three values are appended after it.
    Vec stats{-1};
    // This function reports success with 0, unlike the other routines here, which return 1.
    ASSERT_EQ(calibrateTCPBasePlane(out, stats, plane_points, flangePoses(8)), 0);
    EXPECT_TRUE(samePoint(out, tcp, 1e-9));
    ASSERT_EQ(stats.size(), 4u) << "statistics are appended";
    for (int i = 1; i < 4; ++i) {
        EXPECT_LT(stats[i], 1e-10);
    }
}

TEST_F(TouchedPlane, ErrorCodesInOrderLeaveOutputsUntouched)
{
    std::vector<Vec> five_element = flangePoses(4);
    // Drops one element, leaving a five-element pose; nan_pose instead puts NaN into a rotation
    // component.
    five_element[2].pop_back();
    std::vector<Vec> nan_pose = flangePoses(4);
    nan_pose[1][4] = NAN;
    std::vector<Vec> bad_plane = plane_points;
    bad_plane[0][2] = NAN;
    struct Case {
        std::vector<Vec> plane, flange;
        int code;
    };
    // The first case has only two plane points and also only two poses, and expects -1, the
    // plane-count code; -2 is given for three poses, -3 for a malformed or NaN pose, and -4 for a
    // NaN plane point with otherwise valid input.
    for (Case const &c : {Case{{{0, 0, 1}, {1, 0, 1}}, flangePoses(2), -1},
                          Case{plane_points, flangePoses(3), -2}, Case{plane_points, five_element, -3},
                          Case{plane_points, nan_pose, -3}, Case{bad_plane, flangePoses(4), -4}}) {
        // Sentinel values make any write to an output visible.
        Vec out{9};
        Vec stats{8};
        EXPECT_EQ(calibrateTCPBasePlane(out, stats, c.plane, c.flange), c.code);
        EXPECT_EQ(out, Vec{9});
        EXPECT_EQ(stats, Vec{8});
    }
}

TEST(CalibrateFeature, EveryTypeIsARightHandedFrameAtTheOrigin)
{
    // The third pose carries nonzero rotation values that do not appear in the expected frames;
    // the origin is always the first point.
    std::vector<Vec> const points{
        {0.1, 0.2, 0.3, 0, 0, 0}, {1.1, 0.2, 0.3, 0, 0, 0}, {0.1, 1.2, 0.3, 1, 2, 3}};
    Eigen::Vector3d const a(1, 0, 0), m(0, 1, 0), n(0, 0, 1);
    struct Case {
        int type;
        Eigen::Vector3d x, y, z;
    };
    // Each case places the directions to the second and third points (here x and y) on different
    // axes of the result; all six are right-handed, for example in type 1 a × (−n) = m.
    for (Case const &c : {Case{0, a, m, n}, Case{1, a, -n, m}, Case{2, m, n, a}, Case{3, m, a, -n},
                          Case{4, n, a, m}, Case{5, -n, m, a}}) {
        Vec frame;
        ASSERT_EQ(calibrate_feature(points, c.type, frame), 1) << c.type;
        Eigen::Matrix3d expected;
        // The columns are the frame's x, y and z axes in that order.
        expected << c.x, c.y, c.z;
        EXPECT_TRUE(samePoint(frame, {0.1, 0.2, 0.3}, 1e-12)) << c.type;
        EXPECT_TRUE(sameRotation(frame, expected, 1e-12)) << c.type;
    }
    Vec frame;
    // For type 2 the columns (m, n, a) give roll π/2, pitch 0, yaw π/2.
    ASSERT_EQ(calibrate_feature({{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}}, 2, frame), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(frame[i], (Vec{0, 0, 0, kPi / 2, 0, kPi / 2})[i], 1e-12);
    }
}

TEST(CalibrateFeature, FailuresLeaveTheFrameUntouched)
{
    std::vector<Vec> const good{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
    std::vector<Vec> const collinear{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}};
    std::vector<Vec> const coincident{{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}};
    std::vector<Vec> const short_pose{{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
    struct Case {
        char const *name;
        std::vector<Vec> points;
        int type;
    };
    for (Case const &c : {Case{"collinear", collinear, 0}, Case{"coincident", coincident, 0},
                          Case{"short pose", short_pose, 0}, Case{"two poses", {good[0], good[1]}, 0},
                          Case{"type 6", good, 6}, Case{"type -1", good, -1}}) {
        Vec frame{7};
        // Every failure returns 0 and leaves the sentinel frame in place.
        EXPECT_EQ(calibrate_feature(c.points, c.type, frame), 0) << c.name;
        EXPECT_EQ(frame, Vec{7}) << c.name;
    }
}

// Eight poses whose pair midpoints lie at point ± (1, 0, 0) and point ± (0, 1, 0): the two lines cross
// at point.
std::vector<Vec> crossingSet(Eigen::Vector3d const &point)
{
    std::vector<Vec> set;
    // Each pair differs by ±0.2 in z about point + mid, so its midpoint is point + mid.
    for (Eigen::Vector3d const &mid : {Eigen::Vector3d(-1, 0, 0), Eigen::Vector3d(1, 0, 0),
                                       Eigen::Vector3d(0, -1, 0), Eigen::Vector3d(0, 1, 0)}) {
        Eigen::Vector3d const spread(0, 0, 0.2);
        Eigen::Vector3d const p = point + mid;
        set.push_back({p.x() + spread.x(), p.y(), p.z() + spread.z(), 0, 0, 0});
        set.push_back({p.x() - spread.x(), p.y(), p.z() - spread.z(), 0, 0, 0});
    }
    return set;
}

TEST(ToolAxisFromTwoCircles, AxisBetweenTheTwoCrossings)
{
    Vec point_a, point_b, axis;
    // Crossings at z 0.1 and 0.4 give an axis from the first to the second, (0, 0, 0.3),
    // normalised to (0, 0, 1).
    ASSERT_EQ(
        toolAxisFromTwoCircles(crossingSet({0, 0, 0.1}), crossingSet({0, 0, 0.4}), point_a, point_b, axis),
        1);
    EXPECT_TRUE(samePoint(point_a, {0, 0, 0.1}, 1e-12));
    EXPECT_TRUE(samePoint(point_b, {0, 0, 0.4}, 1e-12));
    EXPECT_TRUE(samePoint(axis, {0, 0, 1}, 1e-12));

    // Identical sets give one crossing and no direction; the call fails and axis keeps its
    // sentinel.
    axis = {5};
    EXPECT_EQ(
        toolAxisFromTwoCircles(crossingSet({0, 0, 0.1}), crossingSet({0, 0, 0.1}), point_a, point_b, axis),
        0);
    EXPECT_EQ(axis, Vec{5});
    std::vector<Vec> seven = crossingSet({0, 0, 0.1});
    seven.pop_back();
    EXPECT_EQ(toolAxisFromTwoCircles(seven, crossingSet({0, 0, 0.4}), point_a, point_b, axis), 0);
    // Only seven poses: the test expects point_a emptied while point_b still has three elements.
    EXPECT_TRUE(point_a.empty());
    EXPECT_EQ(point_b.size(), 3u);
}

TEST(ToolPoseInFlangeFromNewZ, ZAlongTheRequestedDirection)
{
    // A wanted Z already along the flange's Z, even with length 2, gives zero angles.
    Vec const unchanged = toolPoseInFlangeFromNewZ({0, 0, 0}, {0, 0, 0}, {0, 0, 2});
    ASSERT_EQ(unchanged.size(), 3u);
    for (double v : unchanged) {
        EXPECT_NEAR(v, 0, 1e-12);
    }
    // Turning Z onto base x gives roll -π/2, pitch 0, yaw -π/2.
    Vec const fallback = toolPoseInFlangeFromNewZ({0, 0, 0}, {0, 0, 0}, {1, 0, 0});
    ASSERT_EQ(fallback.size(), 3u);
    EXPECT_NEAR(fallback[0], -kPi / 2, 1e-12);
    EXPECT_NEAR(fallback[1], 0, 1e-12);
    EXPECT_NEAR(fallback[2], -kPi / 2, 1e-12);

    geometry_test::Random random(99);
    for (int i = 0; i < 100; ++i) {
        Vec const flange{random.uniform(-3, 3), random.uniform(-1.5, 1.5), random.uniform(-3, 3)};
        Vec const tool{random.uniform(-3, 3), random.uniform(-1.5, 1.5), random.uniform(-3, 3)};
        Eigen::Vector3d const wanted = random.vector(1);
        Vec const rpy = toolPoseInFlangeFromNewZ(flange, tool, toStdVector3(wanted));
        ASSERT_EQ(rpy.size(), 3u);
        // The check composes only the flange rotation and the result, so the tool angles passed in
        // play no part in the expected Z.
        Eigen::Vector3d const z = eulerToRotationMatrix(flange[0], flange[1], flange[2]) *
                                  eulerToRotationMatrix(rpy[0], rpy[1], rpy[2]).col(2);
        EXPECT_TRUE(z.isApprox(wanted.normalized(), 1e-9));
    }
    // A zero direction and a two-element flange both give an empty result.
    EXPECT_TRUE(toolPoseInFlangeFromNewZ({0, 0, 0}, {0, 0, 0}, {0, 0, 0}).empty());
    EXPECT_TRUE(toolPoseInFlangeFromNewZ({0, 0}, {0, 0, 0}, {0, 0, 1}).empty());
}

TEST(TcpInFlange, BasePointInFlangeCoordinates)
{
    Vec const flange{0.3, -0.1, 0.6, 0.4, -0.2, 1.3};
    Eigen::Vector3d const c(0.01, 0.02, 0.15);
    // The base point is the flange position plus the flange rotation applied to c, so the function
    // must undo exactly this.
    Eigen::Vector3d const base_point = vec(flange) + rotationOf(flange) * c;
    EXPECT_TRUE(samePoint(tcpInFlange(toStdVector3(base_point), flange), c, 1e-12));
    EXPECT_TRUE(tcpInFlange({1, 2}, flange).empty());
    EXPECT_TRUE(tcpInFlange({1, 2, 3}, {0, 0, 0}).empty());
}

TEST(CalibrateLinear, FitAndRejections)
{
    // Points on y = 2x + 1 give slope 2, intercept 1 and zeros in the two remaining values.
    Vec const fit = calibrateLinear({{0, 1}, {1, 3}, {2, 5}});
    ASSERT_EQ(fit.size(), 4u);
    EXPECT_NEAR(fit[0], 2, 1e-12);
    EXPECT_NEAR(fit[1], 1, 1e-12);
    EXPECT_NEAR(fit[2], 0, 1e-12);
    EXPECT_NEAR(fit[3], 0, 1e-12);

    Vec const noisy = calibrateLinear({{0, 0}, {1, 1.1}, {2, 1.9}, {3, 3}});
    ASSERT_EQ(noisy.size(), 4u);
    // The least-squares line here is y = 0.98x + 0.03, with residuals -0.03, 0.09, -0.09 and 0.03;
    // the expected 0.09 equals the largest of them in absolute value.
    EXPECT_NEAR(noisy[2], 0.09, 1e-9);

    // Rejected: a single point, a three-element point, all x equal (no finite slope), a NaN and an
    // infinite value.
    for (std::vector<Vec> const &bad : std::vector<std::vector<Vec>>{{{0, 1}},
                                                                     {{0, 1}, {1, 2, 3}},
                                                                     {{1, 1}, {1, 3}, {1, 5}},
                                                                     {{0, 1}, {NAN, 3}},
                                                                     {{0, 1}, {1, INFINITY}}}) {
        EXPECT_TRUE(calibrateLinear(bad).empty());
    }
}

}  // namespace
