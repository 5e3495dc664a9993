#include "session.h"

#include <algorithm>

#include "signal_relay.h"
#include "state_snapshot.h"

namespace monitor
{
namespace
{

constexpr std::chrono::milliseconds kFirstRetryDelay(500);
constexpr std::chrono::milliseconds kMaxRetryDelay(8000);
// The proxy's own request bound (100 ms) is made for a controller on the same cell network; the
// monitor also runs on busy machines and over slower links.
constexpr int kRequestTimeoutMs = 2000;

bool isConnectionFailure(temla::korvu_sdk::RobotProxy::Failure failure)
{
    using Failure = temla::korvu_sdk::RobotProxy::Failure;
    return failure == Failure::NotConnected || failure == Failure::NoAnswer ||
           failure == Failure::ConnectFailed;
}

}  // namespace

std::chrono::milliseconds retryDelay(int attempt)
{
    auto delay = kFirstRetryDelay;
    for (int i = 0; i < attempt && delay < kMaxRetryDelay; ++i) {
        delay *= 2;
    }
    return std::min(delay, kMaxRetryDelay);
}

Session::Session(const MonitorOptions &options, Target target, std::string script, MonitorOutput &output_sink,
                 const Clock &clock)
    : options(options),
      target(std::move(target)),
      script(std::move(script)),
      output(output_sink),
      clock(clock)
{
    relayProxySignals(monitored_proxy, this, [this](const char *name, const nlohmann::ordered_json &args) {
        output.signal(elapsed(), name, args);
    });
    // A report queued before a reconnection is stale once the clients are connected again.
    connect(&monitored_proxy, &temla::korvu_sdk::RobotProxy::disconnected, this, [this] {
        if (phase == Phase::Running && !monitored_proxy.hasConnected()) {
            onConnectionLost();
        }
    });
    state_timer.setInterval(output.stateInterval());
    connect(&state_timer, &QTimer::timeout, this, &Session::sampleState);
    retry_timer.setSingleShot(true);
    connect(&retry_timer, &QTimer::timeout, this, &Session::attempt);
    duration_timer.setSingleShot(true);
    duration_timer.setTimerType(Qt::PreciseTimer);
    connect(&duration_timer, &QTimer::timeout, this, [this] { stop(kExitOk); });
}

Session::~Session() = default;

void Session::start()
{
    if (options.duration) {
        duration_timer.start(static_cast<int>(*options.duration * 1000.0));
    }
    state_timer.start();
    QTimer::singleShot(0, this, &Session::attempt);
}

void Session::stop(int exit_status)
{
    if (phase == Phase::Stopping) {
        return;
    }
    phase = Phase::Stopping;
    retry_timer.stop();
    duration_timer.stop();
    state_timer.stop();
    if (monitored_proxy.hasConnected() || monitored_proxy.getRobotIndex() >= 0) {
        disconnectQuietly();
    }
    // The last reading shows the disconnected state.
    output.state(elapsed(), readSnapshot(monitored_proxy));
    // Signals already queued from the library's threads are delivered before the end.
    QTimer::singleShot(0, this, [this, exit_status] { emit finished(exit_status); });
}

double Session::elapsed() const
{
    return clock.seconds();
}

void Session::attempt()
{
    if (phase == Phase::Stopping) {
        return;
    }
    try {
        if (!connectAndLogin()) {
            return;
        }
    } catch (const std::exception &e) {
        // The proxy reports failures by return value; anything thrown all the same is taken for a
        // broken link. Disconnecting clears a half-made selection, so that the next attempt selects again.
        disconnectQuietly();
        retryOrEnd(kExitConnectionFailed, QString("connection failed: %1").arg(e.what()));
        return;
    }
    phase = Phase::Running;
    failed_attempts = 0;
    sendScriptOnce();
}

bool Session::connectAndLogin()
{
    monitored_proxy.setRequestTimeout(kRequestTimeoutMs);
    if (monitored_proxy.connect(target.host, target.port) != 0) {
        retryOrEnd(kExitConnectionFailed, QString("cannot connect to %1 base port %2: %3")
                                              .arg(target.host)
                                              .arg(target.port)
                                              .arg(monitored_proxy.lastError().text));
        return false;
    }
    if (monitored_proxy.login(options.user, options.password) != 0) {
        const auto error = monitored_proxy.lastError();
        // A connection that broke or went silent during the login is a connection failure.
        if (isConnectionFailure(error.failure)) {
            retryOrEnd(kExitConnectionFailed, "login: " + error.text);
        } else {
            output.note(QString("login as %1 failed: %2").arg(options.user, error.text));
            stop(kExitLoginFailed);
        }
        return false;
    }
    if (monitored_proxy.selectRobot(options.robot) != 0) {
        output.note(QString("robot %1 does not exist; the controller has %2 robot(s)")
                        .arg(options.robot)
                        .arg(monitored_proxy.getRobotNames().size()));
        stop(kExitUsage);
        return false;
    }
    return true;
}

void Session::sendScriptOnce()
{
    if (script.empty() || script_sent) {
        return;
    }
    script_sent = true;
    if (monitored_proxy.sendScript(script) != 0) {
        output.note("the controller did not take the script: " + monitored_proxy.lastError().text);
    }
}

void Session::onConnectionLost()
{
    phase = Phase::WaitingToRetry;
    // Leaves every client closed so that the next attempt starts from scratch.
    disconnectQuietly();
    retryOrEnd(kExitConnectionFailed, "connection lost");
}

void Session::disconnectQuietly()
{
    try {
        monitored_proxy.disconnectFromServer();
    } catch (const std::exception &e) {
        output.note(QString("disconnect: %1").arg(e.what()));
    }
}

void Session::retryOrEnd(int exit_status, const QString &why)
{
    if (!options.reconnect) {
        output.note(why);
        stop(exit_status);
        return;
    }
    phase = Phase::WaitingToRetry;
    const auto delay = retryDelay(failed_attempts++);
    output.note(QString("%1; trying again in %2 s").arg(why).arg(delay.count() / 1000.0));
    retry_timer.start(static_cast<int>(delay.count()));
}

void Session::sampleState()
{
    // A server that drops without an SDK event (the script channel has none) shows up here.
    if (phase == Phase::Running && !monitored_proxy.hasConnected()) {
        onConnectionLost();
    }
    output.state(elapsed(), readSnapshot(monitored_proxy));
}

}  // namespace monitor
