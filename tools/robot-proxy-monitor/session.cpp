/*
 * Drives one RobotSession for the monitor. The constructor wires every proxy signal to the output,
 * sets the reconnect policy and request timeout, and connects three timers. start() opens the
 * session, and each state change then decides the next step: send the script on Ready, write a
 * note on Reconnecting, or stop with a status on Failed. stop() runs once: it closes the session
 * and polls until the proxy reports no connection or the bound passes, then writes a last reading
 * and emits finished. The output and clock are held by reference and must outlive the Session.
 */
#include "session.h"

#include <chrono>

#include "robot_proxy/robot_proxy.h"
#include "signal_relay.h"
#include "state_snapshot.h"

namespace monitor
{
namespace
{

using temla::korvu_sdk::RobotSession;

// First and longest wait between reconnection attempts, handed to the library's policy as they
// are.
constexpr std::chrono::milliseconds kFirstRetryDelay(500);
constexpr std::chrono::milliseconds kMaxRetryDelay(8000);
// The proxy's own request bound (100 ms) is made for a controller on the same cell network; the
// monitor also runs on busy machines and over slower links.
constexpr int kRequestTimeoutMs = 2000;
// How often the end checks that the clients are disconnected, and for how long at most: a
// disconnection waits on no network.
constexpr int kFinishPollMs = 10;
// Upper limit on the wait for the disconnect, after which finished is emitted anyway.
constexpr std::chrono::milliseconds kFinishBound(5000);

// A rejected login and an unknown robot each have their own status; every other failure counts as
// a failed connection.
int exitStatusOf(RobotSession::Failure failure)
{
    switch (failure) {
        case RobotSession::Failure::LoginRejected:
            return kExitLoginFailed;
        case RobotSession::Failure::NoSuchRobot:
            return kExitUsage;
        default:
            return kExitConnectionFailed;
    }
}

}  // namespace

Session::Session(const MonitorOptions &options, Target target, std::string script, MonitorOutput &output_sink,
                 const Clock &clock)
    : options(options),
      target(std::move(target)),
      script(std::move(script)),
      output(output_sink),
      clock(clock)
{
    // Each relayed proxy signal is stamped with the shared clock's seconds at the moment it is
    // relayed.
    relayProxySignals(*session.proxy(), this, [this](const char *name, const nlohmann::ordered_json &args) {
        output.signal(elapsed(), name, args);
    });
    temla::korvu_sdk::ReconnectPolicy policy;
    policy.enabled = options.reconnect;
    policy.first_delay = kFirstRetryDelay;
    policy.longest_delay = kMaxRetryDelay;
    session.setReconnectPolicy(policy);
    session.setRequestTimeout(kRequestTimeoutMs);
    connect(&session, &RobotSession::stateChanged, this, &Session::onStateChanged);
    // The output picks the reading rate, for example 100 ms for an in-place terminal block and
    // 1000 ms for JSON.
    state_timer.setInterval(output.stateInterval());
    connect(&state_timer, &QTimer::timeout, this, &Session::sampleState);
    duration_timer.setSingleShot(true);
    duration_timer.setTimerType(Qt::PreciseTimer);
    // Reaching the duration is a normal end, with status kExitOk.
    connect(&duration_timer, &QTimer::timeout, this, [this] { stop(kExitOk); });
}

Session::~Session() = default;

void Session::start()
{
    if (options.duration) {
        // The duration is in seconds, for example 2.5 becomes 2500 ms; any fraction of a
        // millisecond is truncated.
        duration_timer.start(static_cast<int>(*options.duration * 1000.0));
    }
    // Started before open(), so the readings also cover the connecting states.
    state_timer.start();
    session.open(target.host, target.port, options.user, options.password, options.robot);
}

void Session::stop(int exit_status)
{
    // The duration timer, the Failed state and outside callers can all reach stop(); only the
    // first status is kept.
    if (stopping) {
        return;
    }
    stopping = true;
    duration_timer.stop();
    state_timer.stop();
    session.close();
    finishWhenDisconnected(exit_status);
}

void Session::finishWhenDisconnected(int exit_status)
{
    // The deadline is fixed when stopping starts, and the poll lambda holds a copy of it.
    const auto deadline = std::chrono::steady_clock::now() + kFinishBound;
    finish_timer.setInterval(kFinishPollMs);
    connect(&finish_timer, &QTimer::timeout, this, [this, exit_status, deadline] {
        // Keeps polling while a client is still connected, but only until the deadline; after that
        // it ends regardless.
        if (session.proxy()->hasConnected() && std::chrono::steady_clock::now() < deadline) {
            return;
        }
        finish_timer.stop();
        // The last reading shows the disconnected state.
        output.state(elapsed(), readSnapshot(session));
        // Signals already queued from the library's threads are delivered before the end.
        QTimer::singleShot(0, this, [this, exit_status] { emit finished(exit_status); });
    });
    finish_timer.start();
}

double Session::elapsed() const
{
    return clock.seconds();
}

void Session::onStateChanged(State state)
{
    switch (state) {
        case State::Ready:
            // Ready can come again after a reconnection; sendScriptOnce ignores every Ready after
            // the first.
            sendScriptOnce();
            return;
        case State::Reconnecting:
            output.note(QString("%1; reconnecting").arg(session.lastError()));
            return;
        case State::Failed: {
            const auto failure = session.lastFailure();
            if (failure == RobotSession::Failure::NoSuchRobot) {
                output.note(
                    QString("robot %1 does not exist: %2").arg(options.robot).arg(session.lastError()));
            } else {
                output.note(session.lastError());
            }
            // If a stop is already under way, this status is ignored and the earlier one stands.
            stop(exitStatusOf(failure));
            return;
        }
        // Other states need no action; they show up in the periodic readings.
        default:
            return;
    }
}

void Session::sendScriptOnce()
{
    // An empty script means there is nothing to send.
    if (script.empty() || script_sent) {
        return;
    }
    // The flag is set before sending, so even a refused run is not repeated after a reconnect.
    script_sent = true;
    auto *run = session.runProgram(QString::fromStdString(script));
    connect(run, &temla::korvu_sdk::RobotCommand::finished, this,
            [this](const temla::korvu_sdk::CommandResult &result) {
                // Only a refusal is reported; any other outcome passes silently.
                if (result.outcome == temla::korvu_sdk::CommandOutcome::Refused) {
                    output.note("the controller did not take the script: " + result.text);
                }
            });
}

void Session::sampleState()
{
    output.state(elapsed(), readSnapshot(session));
}

}  // namespace monitor
