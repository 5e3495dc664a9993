#pragma once

#include <vector>

#include "korvu_sdk/types.h"
#include "robot_proxy/robot_session.h"

namespace pendant
{

// What the window shows of the selected robot: one snapshot of the session, and whether the session
// is Ready. Values of a stale snapshot are shown greyed.
struct RobotView {
    bool ready = false;
    bool stale = true;
    temla::common_interface::RobotModeType robot_mode{};
    temla::common_interface::SafetyModeType safety_mode{};
    temla::common_interface::OperationalModeType operational_mode{};
    temla::common_interface::RuntimeState runtime_state{};
    double speed_fraction = 0.0;
    std::vector<double> joint_positions;  // rad
    std::vector<double> tcp_pose;         // m, rad
};

RobotView readRobotView(const temla::korvu_sdk::RobotSession &session);

// Which commands the robot can take now; a button is enabled only for those.
struct CommandAvailability {
    bool power_on = false;
    bool brake_release = false;
    bool power_off = false;
    bool unlock = false;
    bool operational_mode = false;
    bool speed = false;
    bool jog = false;
    bool program = false;
};

CommandAvailability availableCommands(const RobotView &view);

}  // namespace pendant
