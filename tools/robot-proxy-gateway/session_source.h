#pragma once

#include <QObject>
#include <QString>

#include <set>

#include "device_source.h"
#include "robot_proxy/robot_session.h"

namespace gateway
{

// One robot of a controller, read through its own RobotSession, which connects, logs in, selects the
// robot and reconnects by itself. The session works on a worker thread of its own while it connects,
// so a controller that is down or hangs never holds up the gateway's thread.
class SessionSource : public QObject, public DeviceSource
{
    Q_OBJECT

public:
    // Opens a session with the robot called robot_name.
    SessionSource(const ControllerConfig &controller, const QString &robot_name, QObject *parent = nullptr);
    // Opens a session with the controller's first robot (its name is known once Ready).
    SessionSource(const ControllerConfig &controller, QObject *parent = nullptr);

    bool ready() const override;
    DeviceValues values() const override;
    void execute(DeviceCommand command, double value) override;

    temla::korvu_sdk::RobotSession &session() { return robot_session; }

private:
    void watch();
    void stateChanged(temla::korvu_sdk::RobotSession::ConnectionState state);

    temla::korvu_sdk::RobotSession robot_session;
    QString label;  // "<controller>/<robot>" for the log
    std::int32_t message_code = 0;
    std::int32_t message_level = 0;
    std::string message_text;
    std::set<int> open_popups;
};

}  // namespace gateway
