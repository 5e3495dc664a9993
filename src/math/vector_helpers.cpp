// Small three-vector helpers used by the geometry functions.

#include <algorithm>
#include <cmath>
#include <limits>

#include "robot_proxy/robot_math.h"

namespace temla
{
namespace robot_math
{

namespace
{
// True only when both inputs hold exactly three elements; each helper below checks this first and
// answers a mismatch with an empty vector or NaN instead of reading past the end.
bool bothThree(std::vector<double> const &a, std::vector<double> const &b)
{
    return a.size() == 3 && b.size() == 3;
}
}  // namespace

std::vector<double> cross(std::vector<double> const &a, std::vector<double> const &b)
{
    if (!bothThree(a, b)) {
        return {};
    }
    // Example: a = {1,0,0} and b = {0,1,0} give {0*0-0*1, 0*0-1*0, 1*1-0*0} = {0,0,1}.
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::vector<double> cross_product(std::vector<double> const &a, std::vector<double> const &b)
{
    return cross(a, b);
}

double dot(std::vector<double> const &a, std::vector<double> const &b)
{
    if (!bothThree(a, b)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double norm(std::vector<double> const &a)
{
    return std::sqrt(dot(a, a));
}

std::vector<double> sub(std::vector<double> const &a, std::vector<double> const &b)
{
    if (!bothThree(a, b)) {
        return {};
    }
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::vector<double> div_num(std::vector<double> const &a, double s)
{
    if (a.size() != 3) {
        return {};
    }
    return {a[0] / s, a[1] / s, a[2] / s};
}

double SIGN(double x)
{
    // Zero, -0.0 included, passes the comparison and gives 1; NaN fails it and gives -1.
    return x >= 0 ? 1.0 : -1.0;
}

double NORM(double a, double b, double c, double d)
{
    return std::sqrt(a * a + b * b + c * c + d * d);
}

double angleBetweenVectors(Eigen::Vector3d const &u, Eigen::Vector3d const &v)
{
    auto const unit = [](Eigen::Vector3d const &w) -> Eigen::Vector3d {
        double const n_sq = w.squaredNorm();
        // A zero vector is left unscaled, so its dot product is 0 and the angle comes out as pi/2.
        return n_sq > 0 ? Eigen::Vector3d(w / std::sqrt(n_sq)) : w;
    };
    // Clamping keeps a rounded dot product such as 1.0000000002 from sending acos to NaN.
    return std::acos(std::clamp(unit(u).dot(unit(v)), -1.0, 1.0));
}

}  // namespace robot_math
}  // namespace temla
