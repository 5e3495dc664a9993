#pragma once

#include <QObject>
#include <QTimer>

#include <string>

#include "options.h"
#include "output.h"
#include "robot_proxy/robot_session.h"

namespace monitor
{

// One controller session as an operator application runs it, on the library's RobotSession: it
// connects, logs in and selects the robot, sends the script once the robot is Ready, relays the
// proxy's signals and reads the session's snapshot periodically. With reconnect the session recovers
// from a loss by itself; without, a loss or a failed connection ends the monitor (status 2).
// finished() is emitted once, after the clients are disconnected.
class Session : public QObject
{
    Q_OBJECT

public:
    struct Target {
        QString host;
        int port = 0;
    };

    Session(const MonitorOptions &options, Target target, std::string script, MonitorOutput &output_sink,
            const Clock &clock);
    ~Session() override;

    // Opens the session and starts the duration timer.
    void start();
    // Closes the session and ends with the status once the clients are disconnected; later calls are
    // ignored.
    void stop(int exit_status);

    temla::korvu_sdk::RobotSession &robotSession() { return session; }

Q_SIGNALS:
    void finished(int exit_status);

private:
    using State = temla::korvu_sdk::RobotSession::ConnectionState;

    double elapsed() const;
    void onStateChanged(State state);
    void sendScriptOnce();
    void sampleState();
    // Ends once the proxy below the session has no client connected (close() disconnects on the
    // session's worker), or after the bound.
    void finishWhenDisconnected(int exit_status);

    MonitorOptions options;
    Target target;
    std::string script;
    bool script_sent = false;
    MonitorOutput &output;
    const Clock &clock;
    temla::korvu_sdk::RobotSession session;
    QTimer state_timer;
    QTimer duration_timer;
    QTimer finish_timer;
    bool stopping = false;
};

}  // namespace monitor
