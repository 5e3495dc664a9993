#pragma once
// What the tests that compare poses and joints share: the controller's kinematic parameters as the
// rows forwardKinematics takes, and the largest difference of two vectors.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "korvu_protocol/types.h"

namespace test_support
{

// Rows alpha, a, d, theta as forwardKinematics takes them.
inline std::vector<std::vector<double>> dhRows(const temla::common_interface::KinematicsParam &params)
{
    return {params.at("alpha"), params.at("a"), params.at("d"), params.at("theta")};
}

// The largest absolute difference of two vectors; infinite when their sizes differ.
inline double maxDifference(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size()) {
        return INFINITY;
    }
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        d = std::max(d, std::abs(a[i] - b[i]));
    }
    return d;
}

}  // namespace test_support
