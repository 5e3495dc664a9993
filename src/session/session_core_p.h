#pragma once

// The state of a RobotSession: its proxy, the frame feed, the connection state machine, the commands
// and the display pacing. Everything here runs on the session thread except what the frame feed and
// the connection worker describe.

#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "command_book_p.h"
#include "connection_worker_p.h"
#include "frame_feed_p.h"
#include "robot_proxy/robot_proxy.h"
#include "robot_proxy/robot_session.h"

namespace temla::korvu_sdk::detail
{

// The jog the session renews while it is held.
struct HeldJog {
    QPointer<RobotCommand> command;
    std::vector<double> speeds;
    double acceleration = 0.0;
    bool line = false;
};

// What the session saw of a program it sent.
struct ProgramProgress {
    bool ran = false;  // seen running, or its task deleted
};

class SessionCore
{
public:
    using State = RobotSession::ConnectionState;
    using Clock = std::chrono::steady_clock;

    // Watchdog of a jog and how often the session renews it: a renewal may be late by more than one
    // request bound before the arm stops by itself.
    static constexpr double kJogWatchdogSeconds = 0.5;
    static constexpr std::chrono::milliseconds kJogRenewal{100};
    // A selected robot that sends no frame this long counts as a failed attempt.
    static constexpr std::chrono::milliseconds kFirstFrameTimeout{3000};
    // How often the deadlines of pending commands are checked while no frame comes.
    static constexpr std::chrono::milliseconds kDeadlineCheck{100};
    static constexpr std::chrono::milliseconds kDefaultCommandTimeout{60000};

    explicit SessionCore(RobotSession &session);
    ~SessionCore();
    // Removes the frame observer, joins the worker and ends the pending commands Aborted; the session's
    // destructor calls it while the session is whole, so that receivers of finished find it so.
    void shutdown();
    SessionCore(const SessionCore &) = delete;
    SessionCore &operator=(const SessionCore &) = delete;

    // ---- connection (session_connection.cpp) ----
    void open(AttemptPlan new_plan);
    void close();
    void setDisplayRate(double hz);

    // ---- commands (session_commands.cpp) ----
    // Makes the command; unless the session is not Ready or the request fails, it is judged by done.
    RobotCommand *issue(const char *name, CommandKind kind, const std::function<int()> &request,
                        DonePredicate done, QString (*describe)(int code) = nullptr);
    RobotCommand *move(const char *name, bool line, const std::vector<double> &target, double speed,
                       double acceleration);
    RobotCommand *stopMotion();
    RobotCommand *jog(const char *name, bool line, const std::vector<double> &speeds, double acceleration);
    void stopJog();
    RobotCommand *runProgram(const QString &text);
    RobotCommand *programCommand(const char *name, int (common_interface::RuntimeMachine::*send)(),
                                 common_interface::RuntimeState wanted);

    RobotSession &q;
    std::unique_ptr<RobotProxy> proxy;
    std::shared_ptr<FrameFeed> feed;
    CommandBook book;

    State state = State::Disconnected;
    QString last_error;
    AttemptPlan plan;
    int robot_index = -1;  // the selected robot, -1 while none is
    ReconnectPolicy policy;
    double display_rate = RobotSession::kDefaultDisplayRate;
    std::chrono::milliseconds command_timeout = kDefaultCommandTimeout;

private:
    // connection
    void setState(State next);
    void fail(const QString &error);
    void startAttempt();
    void scheduleAttempt(const QString &error);
    void attemptEnded(std::uint64_t attempt_epoch, const AttemptResult &result);
    void loggingIn(std::uint64_t attempt_epoch);
    void lost();
    void firstFrameMissing();
    void wireProxy();
    void cancelWorker();

    // frames and display
    void feedWoke();
    void emitChanges(const std::vector<FeedChange> &changes, const QPointer<RobotSession> &guard);
    void staleCheck();
    void markDisplayDirty();
    void showSnapshot();

    // messages
    void messageArrived(int robot, const QString &source, int level, int code, const QString &text);
    void popupArrived(int robot, int level, const QString &title, const QString &text);
    void popupsDismissed(const QString &source);
    void popupDismissedById(int id);
    void raisePopup(int level, const QString &title, const QString &text);

    // commands
    void judgeCommands();
    void endCommands(const std::function<bool(CommandKind)> &which, const CommandResult &result);
    void renewJog();
    void endJog();
    void programEnded();
    void armDeadlineTimer();
    void emitFinished(const std::vector<Finished> &finished);
    // Sends request; when the controller refuses it or the request fails, finishes command (queued)
    // and returns true.
    bool requestFailed(RobotCommand *command, const std::function<int()> &request,
                       QString (*describe)(int code));

    ConnectionWorker worker;
    std::atomic<std::uint64_t> epoch{0};
    int attempts = 0;        // failed attempts of this outage (or of the opening)
    bool was_ready = false;  // Ready since open(): a loss reconnects
    bool awaiting_first_frame = false;
    QTimer attempt_timer;
    QTimer first_frame_timer;
    QTimer display_timer;
    QTimer stale_timer;
    QTimer deadline_timer;
    QTimer jog_timer;
    bool display_dirty = false;
    bool shown_stale = true;
    Clock::time_point last_display{};
    HeldJog held_jog;
    QPointer<RobotCommand> joint_move;                               // whose target snapshots report
    std::vector<std::shared_ptr<ProgramProgress>> running_programs;  // programs sent, not seen ended
    int next_popup_id = 1;
    std::map<int, QString> open_popups;  // id and title
};

}  // namespace temla::korvu_sdk::detail
