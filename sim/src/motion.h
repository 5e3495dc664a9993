#pragma once

#include <vector>

#include "controller_state.h"

namespace temla::korvu_sim
{

// The robot's motion sample now; valid until the robot's state changes.
const MotionSample &sampleMotion(const RobotRuntime &robot);

// The joint speeds as streamed: a commanded motion runs at the pace of the speed fraction and the
// slow-down level, a stop at its own.
std::vector<double> streamedSpeeds(const RobotRuntime &robot);

// The share of the commanded speeds the speed fraction and the slow-down level allow.
double motionScale(const RobotModel &robot);

}  // namespace temla::korvu_sim
