/*
 * Copies one session snapshot, together with whether the session is Ready, into a RobotView, and
 * from that view decides which operator commands may be offered.
 */
#include "robot_view.h"

namespace pendant
{
namespace
{

using temla::common_interface::OperationalModeType;
using temla::common_interface::RobotModeType;
using temla::common_interface::SafetyModeType;

// The robot modes in which power is on; power off is offered only in these.
bool powered(RobotModeType mode)
{
    return mode == RobotModeType::Idle || mode == RobotModeType::Running ||
           mode == RobotModeType::BackDrive || mode == RobotModeType::BrakeReleasing ||
           mode == RobotModeType::PowerOn;
}

}  // namespace

RobotView readRobotView(const temla::korvu_sdk::RobotSession &session)
{
    const auto snapshot = session.snapshot();
    RobotView view;
    view.ready = session.state() == temla::korvu_sdk::RobotSession::ConnectionState::Ready;
    view.stale = snapshot.stale;
    view.robot_mode = snapshot.robot_mode;
    view.safety_mode = snapshot.safety_mode;
    view.operational_mode = snapshot.operational_mode;
    view.runtime_state = snapshot.runtime_state;
    view.speed_fraction = snapshot.speed_fraction;
    view.joint_positions = snapshot.joint_positions;
    view.tcp_pose = snapshot.tcp_pose;
    return view;
}

CommandAvailability availableCommands(const RobotView &view)
{
    CommandAvailability can;
    // When the session is not Ready or the snapshot is stale, every command stays false.
    if (!view.ready || view.stale) {
        return can;
    }
    // Brake release and jogging need Normal or Reduced safety; any other safety mode blocks both.
    const bool safe =
        view.safety_mode == SafetyModeType::Normal || view.safety_mode == SafetyModeType::ReducedMode;
    can.power_on = view.robot_mode == RobotModeType::PowerOff;
    can.brake_release = view.robot_mode == RobotModeType::Idle && safe;
    can.power_off = powered(view.robot_mode);
    can.unlock = view.safety_mode == SafetyModeType::ProtectiveStop;
    // Mode, speed and program requests are offered whenever the session is Ready and the snapshot
    // is fresh.
    can.operational_mode = true;
    can.speed = true;
    // Jogging needs all three: Running, a safe safety mode and Manual operation.
    can.jog = view.robot_mode == RobotModeType::Running && safe &&
              view.operational_mode == OperationalModeType::Manual;
    can.program = true;
    return can;
}

}  // namespace pendant
