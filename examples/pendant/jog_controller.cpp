/*
 * Turns a held jog button into a jog of the session: start() builds a velocity vector with one
 * non-zero axis and opens a joint or line jog, and stop() asks the session to end it. The command
 * is held in a QPointer, so jog reads null once the command object is destroyed.
 */
#include "jog_controller.h"

#include <vector>

#include "robot_commands.h"
#include "robot_proxy/robot_session.h"

namespace pendant
{
namespace
{

constexpr double kJointSpeed = 0.3;    // rad/s, before the controller's speed fraction
constexpr double kLinearSpeed = 0.05;  // m/s
constexpr double kAngularSpeed = 0.2;  // rad/s
constexpr double kAcceleration = 1.0;  // rad/s² or m/s²

std::vector<double> velocity(const JogAxis &axis)
{
    std::vector<double> v(MotionPanel::kAxes, 0.0);
    // Joints share one speed; Cartesian axes 0 to 2 are linear and 3 to 5 rotational. TCP axis 4
    // in direction -1 gives {0, 0, 0, 0, -0.2, 0}.
    const double speed = !axis.cartesian ? kJointSpeed : (axis.axis < 3 ? kLinearSpeed : kAngularSpeed);
    v[static_cast<std::size_t>(axis.axis)] = axis.direction * speed;
    return v;
}

}  // namespace

JogController::JogController(temla::korvu_sdk::RobotSession &session, QObject *parent)
    : QObject(parent), session(session)
{
}

void JogController::start(const JogAxis &axis)
{
    const auto v = velocity(axis);
    jog = axis.cartesian ? session.jogLine(v, kAcceleration) : session.jogJoint(v, kAcceleration);
    // A finish whose outcome text is empty is not reported; any other text goes to the operator
    // through refused.
    connect(jog, &temla::korvu_sdk::RobotCommand::finished, this,
            [this](const temla::korvu_sdk::CommandResult &result) {
                const QString text = outcomeText(tr("jog"), result);
                if (!text.isEmpty()) {
                    emit refused(text);
                }
            });
}

void JogController::stop()
{
    if (jog) {
        session.stopJog();
    }
}

}  // namespace pendant
