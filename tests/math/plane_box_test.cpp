/*
 * Tests for plane fitting, the plane forms derived from it, box faces and frame turning.
 * fitPlaneToPoints gives a unit normal pointing away from the origin. definePlane writes the
 * offset form (normal divided by the distance, then ±1), for which n·p + plane[3] = 0 on the
 * plane. The pose and reference helpers build planes and frames on such normals. getCubic fills
 * six face planes that isIncludeCubic tests points against. transferRefFrame and
 * changePoseWithXYRef re-orient poses towards a direction or a reference frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry_test_support.h"
#include "robot_proxy/robot_math.h"

using namespace temla::robot_math;
using namespace geometry_test;

namespace
{

using Points = std::vector<Vec>;

Points pointsOnPlaneZ(double z)
{
    // Five points at height z, not all on one line, so the plane is fully determined.
    return {{0, 0, z}, {1, 0, z}, {0, 1, z}, {1, 1, z}, {-2, 0.5, z}};
}

TEST(FitPlaneToPoints, NormalPointsAwayFromTheOrigin)
{
    // The sign follows the side of the origin: the plane at z = -1 gets normal (0, 0, -1), and the
    // plane at z = 3 gets (0, 0, 1).
    EXPECT_TRUE(samePoint(toStdVector3(fitPlaneToPoints(pointsOnPlaneZ(-1))), {0, 0, -1}, 1e-12));
    EXPECT_TRUE(samePoint(toStdVector3(fitPlaneToPoints(pointsOnPlaneZ(3))), {0, 0, 1}, 1e-12));
    // An empty point list, or a point with fewer than three values, gives a NaN normal instead of
    // reading past the end.
    EXPECT_TRUE(fitPlaneToPoints({}).hasNaN());
    EXPECT_TRUE(fitPlaneToPoints({{0, 0, 1}, {1, 0}, {0, 1, 1}}).hasNaN()) << "a point without three values";
}

TEST(DefinePlane, OffsetFormWithNormalOnTheReferenceSide)
{
    // Filled with 9 so the checks show that all four elements get overwritten.
    Vec plane(4, 9);
    ASSERT_TRUE(definePlane(pointsOnPlaneZ(2), {0, 0, 1}, plane));
    // Plane z = 2 with reference +Z gives (0, 0, 0.5, -1), and 0.5 × 2 - 1 = 0. With reference -Z,
    // both signs flip.
    EXPECT_TRUE(samePoint(plane, {0, 0, 0.5}, 1e-12));
    EXPECT_NEAR(plane[3], -1, 1e-12);

    ASSERT_TRUE(definePlane(pointsOnPlaneZ(2), {0, 0, -1}, plane));
    EXPECT_TRUE(samePoint(plane, {0, 0, -0.5}, 1e-12));
    EXPECT_EQ(plane[3], 1);

    Vec short_plane;
    ASSERT_TRUE(definePlane(pointsOnPlaneZ(2), {0, 0, 1}, short_plane));
    EXPECT_EQ(short_plane.size(), 4u) << "a short plane vector is grown, not written past";
}

TEST(DefinePlane, RejectsBadInputAndLeavesThePlaneUntouched)
{
    Points short_later = pointsOnPlaneZ(2);
    short_later[3] = {1, 1};
    Points nan_point = pointsOnPlaneZ(2);
    nan_point[2][1] = NAN;
    struct Case {
        char const *name;
        Points points;
        Vec ref;
    };
    for (Case const &c :
         {Case{"two points", {{0, 0, 1}, {1, 0, 1}}, {0, 0, 1}},
          Case{"short later point", short_later, {0, 0, 1}}, Case{"NaN coordinate", nan_point, {0, 0, 1}},
          Case{"two-element refDir", pointsOnPlaneZ(2), {0, 1}},
          Case{"plane through the origin", {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {0, 0, 1}}}) {
        Vec plane{1, 2, 3, 4};
        EXPECT_FALSE(definePlane(c.points, c.ref, plane)) << c.name;
        // A rejected plane must keep its earlier contents.
        EXPECT_EQ(plane, (Vec{1, 2, 3, 4})) << c.name;
    }
}

TEST(Planes, FitAndOffsetFormAgreeOnRandomPlanes)
{
    geometry_test::Random random(4646);
    for (int i = 0; i < 200; ++i) {
        Eigen::Vector3d const normal = random.unitVector();
        double const distance = random.uniform(0.2, 2.0);
        Eigen::Vector3d const u = normal.unitOrthogonal(), w = normal.cross(u);
        Points points;
        for (int k = 0; k < 12; ++k) {
            Eigen::Vector3d const p = distance * normal + random.uniform(-1, 1) * u +
                                      random.uniform(-1, 1) * w + random.uniform(-1e-4, 1e-4) * normal;
            points.push_back({p.x(), p.y(), p.z()});
        }
        Eigen::Vector3d const fitted = fitPlaneToPoints(points);
        Vec plane(4);
        ASSERT_TRUE(definePlane(points, {fitted.x(), fitted.y(), fitted.z()}, plane));
        Eigen::Vector3d const offset_normal = vec(plane).normalized();
        EXPECT_GT(fitted.dot(offset_normal), 1 - 1e-6);
        EXPECT_GT(fitted.dot(normal), 1 - 1e-6) << "the fit points away from the origin";
        EXPECT_NEAR(1 / vec(plane).norm(), distance, 1e-3) << "the offset form's length is 1 / distance";
    }
}

TEST(PlaneFromPose, PassesThroughTheOffsetPointAlongZ)
{
    // Identity pose with offset 0.1: -z + 0.1 = 0 is the plane z = 0.1, which lies 0.1 along the
    // tool's Z axis.
    EXPECT_EQ(calculatePlaneFromPose({0, 0, 0, 0, 0, 0}, 0.1), (Vec{0, 0, -1, 0.1}));
    Vec const pose{0.2, -0.3, 0.4, 0.5, -0.6, 0.7};
    Vec const plane = calculatePlaneFromPose(pose, 0.25);
    // The point offset along the pose's Z column must lie on the plane.
    Eigen::Vector3d const on = vec(pose) + 0.25 * rotationOf(pose).col(2);
    EXPECT_NEAR(getPlaneDistance(plane.data(), on.data()), 0, 1e-12);
}

TEST(PlanePose, FrameOnThePlaneAndFallbackAxis)
{
    Vec const up = getPlanePose({0, 0, 1}, 0.1, 0.2, true);
    // Offsets 0.1 and 0.2 add up to 0.3 along the normal. With the flag false, the same normal
    // gives -0.3, and (0, 0, 2) is treated like a unit normal.
    EXPECT_TRUE(samePoint(up, {0, 0, 0.3}, 1e-12));
    EXPECT_TRUE(sameRotation(up, Eigen::Matrix3d::Identity(), 1e-12));
    EXPECT_TRUE(samePoint(getPlanePose({0, 0, 2}, 0.1, 0.2, false), {0, 0, -0.3}, 1e-12));

    Vec const along_x = getPlanePose({1, 0, 0}, 0, 0, true);
    Eigen::Matrix3d expected;
    // For a normal along X, the frame's Z is that normal, with X = (0, 1, 0) and Y = (0, 0, 1).
    expected << Eigen::Vector3d(0, 1, 0), Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(1, 0, 0);
    EXPECT_TRUE(sameRotation(along_x, expected, 1e-12));

    // A normal without three elements gives a six-zero pose.
    EXPECT_EQ(getPlanePose({0, 1}, 0.1, 0.2, true), Vec(6, 0.0));
}

TEST(PlaneFromReference, AppendsTheSignedDisplacement)
{
    // With the flag false, the two offsets are simply added and appended to the normal. With the
    // flag true, the plane passes through the origin that getPlanePose gives.
    EXPECT_EQ(calculatePlaneFromReferenceDisplacement({0, 0, 1}, 0.1, 0.2, false), (Vec{0, 0, 1, 0.1 + 0.2}));
    Vec const plane = calculatePlaneFromReferenceDisplacement({0, 0, 1}, 0.1, 0.2, true);
    Vec const origin = getPlanePose({0, 0, 1}, 0.1, 0.2, true);
    EXPECT_NEAR(getPlaneDistance(plane.data(), origin.data()), 0, 1e-12);
}

TEST(Box, ContainsItsFacesAndNothingBeyond)
{
    double planes[6][4];
    for (auto &row : planes) {
        for (double &v : row) {
            v = NAN;
        }
    }
    double const pose[6] = {0, 0, 0, 0, 0, 0};
    double const size[3] = {2, 2, 2};
    getCubic(pose, size, planes);
    for (auto const &row : planes) {
        for (double v : row) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
    struct Case {
        double point[3];
        int expected;
    };
    for (Case const &c : {Case{{1, 0, 0}, 1}, Case{{1.001, 0, 0}, -1}, Case{{0, 0, -1.001}, -1},
                          Case{{0.5, -0.5, 0.99}, 1}, Case{{NAN, 0, 0}, 1}}) {
        EXPECT_EQ(isIncludeCubic(planes, c.point), c.expected)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
    }
}

TEST(Box, RotatedAndMovedBox)
{
    double planes[6][4];
    double const pose[6] = {1, 1, 0, 0, 0, kPi / 4};
    double const size[3] = {2, 0.2, 0.2};
    getCubic(pose, size, planes);
    // The box is turned 45° about Z at (1, 1). The first point lies 0.85 along the long axis,
    // within its half-length of 1. The second lies 0.42 across, beyond the half-width of 0.1.
    double const along_long_axis[3] = {1 + 0.6, 1 + 0.6, 0};
    double const across[3] = {1 + 0.3, 1 - 0.3, 0};
    EXPECT_EQ(isIncludeCubic(planes, along_long_axis), 1);
    EXPECT_EQ(isIncludeCubic(planes, across), -1);
}

TEST(TransferRefFrame, TurnsTowardsTheDirection)
{
    Vec const identity{0.1, 0.2, 0.3, 0, 0, 0};
    double const up[3] = {0, 0, 1};
    double const along_x[3] = {2, 0, 0};
    double const diagonal[3] = {1, 1, 0};

    // Mode 1 turns Y onto the direction: the columns become X = (1, 0, 0), Y = (0, 0, 1) and Z =
    // (0, -1, 0). The position is kept.
    Vec const y_up = transferRefFrame(identity, up, 1);
    Eigen::Matrix3d expected;
    expected << Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 0, 1), Eigen::Vector3d(0, -1, 0);
    EXPECT_TRUE(samePoint(y_up, {0.1, 0.2, 0.3}, 1e-12));
    EXPECT_TRUE(sameRotation(y_up, expected, 1e-12));

    // Old X along dir: Z stays as close to the old Z as possible.
    expected << Eigen::Vector3d(0, -1, 0), Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 0, 1);
    EXPECT_TRUE(sameRotation(transferRefFrame(identity, along_x, 1), expected, 1e-12));

    // Mode 2 with a diagonal in the XY plane turns X onto it, which is a pure yaw of π/4.
    EXPECT_TRUE(
        sameRotation(transferRefFrame(identity, diagonal, 2), eulerToRotationMatrix(0, 0, kPi / 4), 1e-12));
    Vec const odd{0.1, 0.2, 0.3, 0, 0, 7.0};
    // The angles come back as given, without wrapping, so a yaw of 7.0 stays 7.0.
    EXPECT_EQ(transferRefFrame(odd, up, 2), odd) << "dir along Z: unchanged, angles as given";
    // Mode 3 is outside the accepted modes and gives an empty result.
    EXPECT_TRUE(transferRefFrame(identity, up, 3).empty());
}

TEST(ChangePoseWithXYRef, KeepsZAndAlignsX)
{
    Vec const pose{0.1, 0.2, 0.3, 0, 0, 0.4};
    Vec const ref{5, 5, 5, 0, 0, -1.2};
    Vec const same_z = changePoseWithXYRef(pose, ref);
    EXPECT_TRUE(samePoint(same_z, {0.1, 0.2, 0.3}));
    // The position comes from pose; since the Z axes match, the whole orientation comes from ref.
    EXPECT_TRUE(sameRotation(same_z, rotationOf(ref), 1e-12)) << "same Z axis: ref's orientation";

    Vec const tilted = changePoseWithXYRef({0, 0, 0, 0.3, 0.2, 0.1}, {0, 0, 0, -0.4, 0.5, 1.0});
    Eigen::Matrix3d const r = rotationOf(tilted);
    // The new frame keeps pose's Z axis, and its X axis ends up perpendicular to ref's Y axis.
    EXPECT_TRUE(r.col(2).isApprox(eulerToRotationMatrix(0.3, 0.2, 0.1).col(2), 1e-12));
    EXPECT_NEAR(r.col(0).dot(eulerToRotationMatrix(-0.4, 0.5, 1.0).col(1)), 0, 1e-12);

    // A pose with only three elements gives six zeros.
    EXPECT_EQ(changePoseWithXYRef({0, 0, 0}, ref), Vec(6, 0.0));
}

}  // namespace
