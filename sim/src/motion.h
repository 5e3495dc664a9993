#pragma once

#include <cstdint>
#include <vector>

#include "controller_state.h"

namespace temla::korvu_sim
{

// The robot's motion sample now; valid until the robot's state changes. Within one sampling round
// (ControllerState::sample_round) the state is taken as unchanged.
const MotionSample &sampleMotion(const RobotRuntime &robot, std::uint64_t round);

// The joint speeds as streamed: a commanded motion runs at the pace of the speed fraction and the
// slow-down level, a stop at its own.
std::vector<double> streamedSpeeds(const RobotRuntime &robot);

// The share of the commanded speeds the speed fraction and the slow-down level allow.
double motionScale(const RobotModel &robot);

}  // namespace temla::korvu_sim
