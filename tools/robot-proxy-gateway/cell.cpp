/*
 * Builds the gateway's devices from the configuration and drives GatewayCore's tick from a precise
 * timer. A controller that lists its robots gets one SessionSource per listed robot, each
 * registered with the core at once. A controller without a list gets a single source, and its
 * device id is known only when that session reports Ready; at that point the first robot is
 * registered and a source is added for each other robot the controller reports. The sources vector
 * owns every source, and the core and the discovery lambda hold references into it.
 */
#include "cell.h"

#include <chrono>
#include <cmath>

#include "gateway_log.h"
#include "robot_proxy/robot_proxy.h"

namespace gateway
{

using temla::korvu_sdk::RobotSession;

Cell::Cell(const GatewayConfig &config, GatewayCore &core, QObject *parent) : QObject(parent), core(core)
{
    tick_timer.setTimerType(Qt::PreciseTimer);
    // The interval is 1000 / rate_hz rounded: 10 Hz gives 100 ms and 3 Hz gives 333 ms; the
    // configuration limits rate_hz to 1000, so the interval is at least 1 ms.
    tick_timer.setInterval(std::chrono::milliseconds(std::lround(1000.0 / config.rate_hz)));
    connect(&tick_timer, &QTimer::timeout, this, [this] { this->core.tick(); });
    for (const ControllerConfig &controller : config.controllers) {
        if (controller.robots.empty()) {
            // The sources are held by unique_ptr, so references taken from back() stay valid when
            // the vector later grows.
            sources.push_back(std::make_unique<SessionSource>(controller));
            discover(controller, *sources.back());
        } else {
            for (const std::string &robot : controller.robots) {
                addRobot(controller, QString::fromStdString(robot));
            }
        }
    }
}

void Cell::start()
{
    tick_timer.start();
}

void Cell::addRobot(const ControllerConfig &controller, const QString &robot_name)
{
    sources.push_back(std::make_unique<SessionSource>(controller, robot_name));
    core.addDevice(deviceId(controller.name, robot_name.toStdString()), *sources.back());
}

void Cell::discover(const ControllerConfig &controller, SessionSource &first)
{
    // The connection is held in a shared_ptr captured by the lambda, so the lambda can disconnect
    // itself and the discovery runs only on the first Ready.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&first.session(), &RobotSession::stateChanged, this,
                          [this, controller, &first, connection](RobotSession::ConnectionState state) {
                              if (state != RobotSession::ConnectionState::Ready) {
                                  return;
                              }
                              disconnect(*connection);
                              const QString first_name = first.session().robotName();
                              // The first source is registered only now, because its device id
                              // needs the robot name, which the session knows once it is Ready.
                              core.addDevice(deviceId(controller.name, first_name.toStdString()), first);
                              for (const std::string &name : first.session().proxy()->getRobotNames()) {
                                  // The first robot already has its source, so it is skipped here
                                  // to avoid a second device with the same id.
                                  if (QString::fromStdString(name) != first_name) {
                                      addRobot(controller, QString::fromStdString(name));
                                  }
                              }
                              qCInfo(gatewayLog).noquote()
                                  << QString::fromStdString(controller.name) << "publishes"
                                  << first.session().proxy()->getRobotNames().size() << "robots";
                          });
}

}  // namespace gateway
