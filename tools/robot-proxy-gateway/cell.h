#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

#include "config.h"
#include "gateway_core.h"
#include "session_source.h"

namespace gateway
{

// The cell's robots as devices of the edge node: one session per published robot, and the tick that
// publishes them at the configured rate. A controller whose robots are not listed gets a session for
// its first robot; once that is Ready, the controller's other robots get theirs.
class Cell : public QObject
{
    Q_OBJECT

public:
    Cell(const GatewayConfig &config, GatewayCore &core, QObject *parent = nullptr);
    // Starts the publishing tick.
    void start();

private:
    void addRobot(const ControllerConfig &controller, const QString &robot_name);
    void discover(const ControllerConfig &controller, SessionSource &first);

    GatewayCore &core;
    QTimer tick_timer;
    std::vector<std::unique_ptr<SessionSource>> sources;
};

}  // namespace gateway
