// The session's connection state machine: opening, the attempts on the worker, the loss and the
// reconnection with back-off.
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <utility>

#include "korvu_sdk/korvu_exception.h"
#include "robot_proxy/realtime_robot_state.h"
#include "session_core_p.h"
#include "session_log_p.h"
#include "state/realtime_robot_state_p.h"

namespace temla::korvu_sdk::detail
{

namespace
{

// Translates under the RobotSession context, so every error text the session reports shares one
// translation context.
QString text(const char *source)
{
    return QCoreApplication::translate("temla::korvu_sdk::RobotSession", source);
}

// Doubles first_delay once per attempt after the first, capped at longest_delay. Example with
// first_delay 500 ms and longest_delay 4000 ms: attempt 1 gives 500, attempt 3 gives 2000, and
// attempt 6 stops doubling at 4000. Attempt 0 or below gives first_delay, and the loop ends once
// the cap is reached, so a large attempt count never keeps doubling.
std::chrono::milliseconds backOff(const ReconnectPolicy &policy, int attempt)
{
    std::chrono::milliseconds delay = policy.first_delay;
    for (int i = 1; i < attempt && delay < policy.longest_delay; ++i) {
        delay *= 2;
    }
    return std::min(delay, policy.longest_delay);
}

// Rounds up so that a timer never fires before the duration has passed; 1.2 ms becomes 2.
int milliseconds(std::chrono::steady_clock::duration duration)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
}

}  // namespace

SessionCore::SessionCore(RobotSession &session)
    : q(session), proxy(std::make_unique<RobotProxy>()), book(session)
{
    feed = std::make_shared<FrameFeed>([this] {
        // On the realtime client's thread: q outlives the observer (see ~SessionCore), and a queued call
        // to q is dropped when q is destroyed.
        QMetaObject::invokeMethod(
            &q, [this] { feedWoke(); }, Qt::QueuedConnection);
    });
    // The observer keeps its own share of the feed, and it hands each frame the cache writes to
    // the feed together with the channel the frame came on.
    std::shared_ptr<RealtimeRobotState> cache = proxy->getRealTimeState();
    writerOf(*cache).setFrameObserver(
        [observer = feed, cache_ptr = cache.get()](int channel) { observer->observe(*cache_ptr, channel); });

    // The single-shot timers are restarted by the events they guard. The display and stale timers
    // pace short intervals, so they use precise timing instead of Qt's coarse timing, which may be
    // off by 5%.
    attempt_timer.setSingleShot(true);
    first_frame_timer.setSingleShot(true);
    display_timer.setSingleShot(true);
    display_timer.setTimerType(Qt::PreciseTimer);
    stale_timer.setSingleShot(true);
    stale_timer.setTimerType(Qt::PreciseTimer);
    // The deadline and jog timers repeat at these intervals once they are started.
    deadline_timer.setInterval(static_cast<int>(kDeadlineCheck.count()));
    jog_timer.setInterval(static_cast<int>(kJogRenewal.count()));
    // Each timeout uses q as its context, so the connection is dropped when the session is
    // destroyed.
    QObject::connect(&attempt_timer, &QTimer::timeout, &q, [this] { startAttempt(); });
    QObject::connect(&first_frame_timer, &QTimer::timeout, &q, [this] { firstFrameMissing(); });
    QObject::connect(&display_timer, &QTimer::timeout, &q, [this] { showSnapshot(); });
    QObject::connect(&stale_timer, &QTimer::timeout, &q, [this] { staleCheck(); });
    QObject::connect(&deadline_timer, &QTimer::timeout, &q, [this] { judgeCommands(); });
    QObject::connect(&jog_timer, &QTimer::timeout, &q, [this] { renewJog(); });
    wireProxy();
}

SessionCore::~SessionCore()
{
    shutdown();
}

// The observer goes first so that no new feed wake is queued. Then the worker is cancelled, and
// only then are the jog and the commands ended.
void SessionCore::shutdown()
{
    // No frame observer runs once it is removed (it runs under the cache's mutex); the worker ends
    // within the bound of its running step; then the proxy can go.
    writerOf(*proxy->getRealTimeState()).setFrameObserver({});
    cancelWorker();
    endJog();
    // The predicate accepts every kind, so every pending command ends as Aborted.
    endCommands([](CommandKind) { return true; },
                {CommandOutcome::Aborted, 0, text("The session was closed")});
}

void SessionCore::wireProxy()
{
    RobotProxy *p = proxy.get();
    // Queued even when emitted on the session thread: a slot of ours never runs inside a proxy call.
    const auto queued = Qt::QueuedConnection;
    QObject::connect(
        p, &RobotProxy::disconnected, &q, [this] { lost(); }, queued);
    QObject::connect(
        p, qOverload<int, QString, int, int, QString>(&RobotProxy::robotMessageRecieved), &q,
        [this](int robot, const QString &source, int level, int code, const QString &message) {
            messageArrived(robot, source, level, code, message);
        },
        queued);
    QObject::connect(
        p, &RobotProxy::popup, &q,
        [this](int robot, int level, const QString &title, const QString &message, int) {
            popupArrived(robot, level, title, message);
        },
        queued);
    // The extra arguments of an axis error are dropped; the error is raised like any other popup.
    QObject::connect(
        p, &RobotProxy::popupAxisError, &q,
        [this](int robot, int level, const QString &title, const QString &message, int, const QString &) {
            popupArrived(robot, level, title, message);
        },
        queued);
    QObject::connect(
        p, &RobotProxy::popupDismiss, &q, [this](const QString &source) { popupsDismissed(source); }, queued);
    QObject::connect(
        p, &RobotProxy::popupDismissById, &q, [this](int id) { popupDismissedById(id); }, queued);
    // Any task deletion counts as the end of the sent programs; the task id is ignored.
    QObject::connect(
        p, &RobotProxy::taskDeleted, &q, [this](int) { programEnded(); }, queued);
}

void SessionCore::cancelWorker()
{
    // The attempt's cancelled check compares against epoch, so this increment makes a running step
    // see that it was cancelled. It also makes the step's queued result be ignored.
    ++epoch;
    worker.stop();
}

void SessionCore::setState(State next)
{
    // Setting the same state emits nothing. For example, a retry scheduled while already
    // Connecting leaves stateChanged silent.
    if (state == next) {
        return;
    }
    state = next;
    qCDebug(lcSession) << "State" << static_cast<int>(next);
    emit q.stateChanged(next);
}

void SessionCore::open(AttemptPlan new_plan)
{
    // Reopening closes first. close() emits signals whose receivers may destroy the session, so
    // nothing further is done if the guard cleared.
    if (state != State::Disconnected) {
        QPointer<RobotSession> guard(&q);
        close();
        if (guard.isNull()) {
            return;
        }
    }
    plan = std::move(new_plan);
    last_error.clear();
    attempts = 0;
    was_ready = false;
    feed->reset();
    // The flag starts as stale, so the first check compares against a stale display.
    shown_stale = true;
    // The state is set after the attempt is posted. loggingIn arrives by a queued call and so
    // finds Connecting already set.
    startAttempt();
    setState(State::Connecting);
}

void SessionCore::close()
{
    // Any loggingIn or attemptEnded still queued from an earlier attempt no longer matches this
    // epoch and is ignored.
    ++epoch;
    attempt_timer.stop();
    first_frame_timer.stop();
    awaiting_first_frame = false;
    robot_index = -1;
    feed->markLost();
    endJog();
    // The commands are taken before the state changes, but their finished signals are emitted
    // after it, so receivers already see Disconnected.
    const std::vector<Finished> aborted = book.take(
        [](CommandKind) { return true; }, {CommandOutcome::Aborted, 0, text("The session was closed")});
    // The worker disconnects after the step it runs, so close() never waits for it.
    RobotProxy *p = proxy.get();
    // The disconnect queues behind any step the worker is running.
    worker.post([p] { p->disconnectFromServer(); });
    QPointer<RobotSession> guard(&q);
    setState(State::Disconnected);
    if (!guard.isNull()) {
        emitFinished(aborted);
    }
}

void SessionCore::startAttempt()
{
    // This value identifies the attempt; every callback from the worker checks it against the
    // current epoch.
    const std::uint64_t attempt_epoch = epoch;
    RobotProxy *p = proxy.get();
    QPointer<RobotSession> guard(&q);
    // The plan is copied into the task, so a later open() does not change an attempt that is
    // already running.
    worker.post([this, p, attempt_epoch, attempt_plan = plan] {
        // This runs on the worker thread; epoch is atomic for that reason.
        const auto cancelled = [this, attempt_epoch] { return epoch != attempt_epoch; };
        const auto logging_in = [this, attempt_epoch] {
            QMetaObject::invokeMethod(
                &q, [this, attempt_epoch] { loggingIn(attempt_epoch); }, Qt::QueuedConnection);
        };
        AttemptResult result;
        try {
            result = attemptConnection(*p, attempt_plan, logging_in, cancelled);
        } catch (const std::exception &e) {
            // The proxy's operations report by their results; a throwing SDK call must not end the worker.
            result.kind = AttemptResult::Kind::Retry;
            result.error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            &q, [this, attempt_epoch, result] { attemptEnded(attempt_epoch, result); }, Qt::QueuedConnection);
    });
}

void SessionCore::loggingIn(std::uint64_t attempt_epoch)
{
    // Only the current attempt moves Connecting to LoggingIn. A stale epoch, or a state that has
    // moved on, is left alone.
    if (attempt_epoch == epoch && state == State::Connecting) {
        setState(State::LoggingIn);
    }
}

void SessionCore::attemptEnded(std::uint64_t attempt_epoch, const AttemptResult &result)
{
    if (attempt_epoch != epoch) {
        return;
    }
    switch (result.kind) {
        // Whatever cancelled the attempt has already set the state.
        case AttemptResult::Kind::Cancelled:
            return;
        case AttemptResult::Kind::Fatal:
            fail(result.error);
            return;
        case AttemptResult::Kind::Retry:
            scheduleAttempt(result.error);
            return;
        case AttemptResult::Kind::Selected:
            break;
    }
    // A selected robot is not Ready yet: Ready waits for its first frame. If none comes within
    // kFirstFrameTimeout, firstFrameMissing counts the attempt as failed.
    robot_index = result.robot_index;
    plan.robot_name = result.robot_name;
    feed->select(robot_index);
    awaiting_first_frame = true;
    first_frame_timer.start(static_cast<int>(kFirstFrameTimeout.count()));
}

void SessionCore::scheduleAttempt(const QString &error)
{
    last_error = error;
    ++attempts;
    // The count rises before the check. With max_attempts 3, the third failure ends in Failed;
    // with max_attempts 0 or below, retries never run out. When reconnection is disabled, the
    // first failure ends in Failed.
    if (!policy.enabled || (policy.max_attempts > 0 && attempts >= policy.max_attempts)) {
        fail(error);
        return;
    }
    // After a loss the first attempt waited first_delay already; open()'s ran at once.
    const std::chrono::milliseconds delay = backOff(policy, was_ready ? attempts + 1 : attempts);
    qCInfo(lcSession) << "Attempt" << attempts << "failed:" << error << "- next in" << delay.count() << "ms";
    attempt_timer.start(static_cast<int>(delay.count()));
    // A failed login falls back to Connecting while it waits; Reconnecting stays as it is.
    if (state == State::LoggingIn) {
        setState(State::Connecting);
    }
}

void SessionCore::fail(const QString &error)
{
    // Unlike a retry, no timer is armed. Failed stays until the next open().
    ++epoch;
    last_error = error;
    attempt_timer.stop();
    first_frame_timer.stop();
    awaiting_first_frame = false;
    robot_index = -1;
    feed->markLost();
    qCWarning(lcSession) << "Session failed:" << error;
    RobotProxy *p = proxy.get();
    worker.post([p] { p->disconnectFromServer(); });
    setState(State::Failed);
}

void SessionCore::lost()
{
    // Only a connection that got as far as the selection is lost; the proxy reports each connection's
    // end once, however many clients saw it.
    if (robot_index < 0) {
        return;
    }
    qCInfo(lcSession) << "Connection lost";
    robot_index = -1;
    awaiting_first_frame = false;
    first_frame_timer.stop();
    feed->markLost();
    endJog();
    const std::vector<Finished> aborted =
        book.take([](CommandKind) { return true; },
                  {CommandOutcome::Aborted, common_interface::error_code::kConnectionLost,
                   text("The connection was lost")});
    const QString error = text("The connection to the controller was lost");
    QPointer<RobotSession> guard(&q);
    // There are three cases. A connection that was never Ready counts as a failed opening attempt.
    // A Ready one with reconnection disabled fails. Otherwise a new outage begins: its count is
    // reset and the first retry comes after first_delay.
    if (!was_ready) {
        scheduleAttempt(error);
    } else if (!policy.enabled) {
        fail(error);
    } else {
        last_error = error;
        attempts = 0;
        attempt_timer.start(static_cast<int>(backOff(policy, 1).count()));
        setState(State::Reconnecting);
    }
    // The signals go last: a receiver may destroy the session.
    if (!guard.isNull()) {
        emitFinished(aborted);
    }
    // This is checked again because the finished receivers may have destroyed the session.
    if (!guard.isNull()) {
        markDisplayDirty();
    }
}

void SessionCore::firstFrameMissing()
{
    // This ignores a timeout that comes after the first frame has already ended the wait.
    if (!awaiting_first_frame) {
        return;
    }
    awaiting_first_frame = false;
    robot_index = -1;
    feed->markLost();
    scheduleAttempt(text("The robot sent no realtime frame"));
}

void SessionCore::setDisplayRate(double hz)
{
    // Zero, negative, NaN and infinite rates are ignored and the previous rate is kept. Any of
    // them would make the display interval meaningless.
    if (hz > 0.0 && std::isfinite(hz)) {
        display_rate = hz;
    }
}

void SessionCore::feedWoke()
{
    // The drain comes before the robot check, so frames taken while no robot is selected are never
    // emitted.
    const FeedDrain drained = feed->drain();
    if (robot_index < 0) {
        return;
    }
    QPointer<RobotSession> guard(&q);
    // The timer is rearmed on each wake, so it fires kStalePeriods state periods after the last
    // frame. The extra millisecond places the check just past the point where the snapshot can
    // turn stale.
    stale_timer.start(milliseconds(FrameFeed::kStalePeriods * FrameFeed::statePeriod()) + 1);
    // The first frame from the selected robot completes the attempt. The outage count is reset,
    // and was_ready makes any later loss reconnect.
    if (awaiting_first_frame && drained.frames_selected > 0) {
        awaiting_first_frame = false;
        first_frame_timer.stop();
        attempts = 0;
        was_ready = true;
        setState(State::Ready);
        if (guard.isNull()) {
            return;
        }
    }
    emitChanges(drained.changes, guard);
    if (guard.isNull()) {
        return;
    }
    if (drained.values_changed) {
        markDisplayDirty();
    }
    // Commands are judged on every frame; deadline_timer covers the time when no frame comes.
    judgeCommands();
}

void SessionCore::staleCheck()
{
    // The display is only redrawn when the stale flag differs from the one last shown.
    if (feed->snapshot().stale != shown_stale) {
        markDisplayDirty();
    }
}

// Paces the display. At 20 Hz the interval is 50 ms: if the last display was 60 ms ago, it is
// shown now; if 30 ms ago, a timer fires in 20 ms. While that timer runs, further marks only set
// the flag, so they merge into one display.
void SessionCore::markDisplayDirty()
{
    display_dirty = true;
    if (display_timer.isActive()) {
        return;
    }
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / display_rate));
    const auto since = Clock::now() - last_display;
    if (since >= interval) {
        showSnapshot();
    } else {
        display_timer.start(milliseconds(interval - since));
    }
}

void SessionCore::showSnapshot()
{
    // This skips a timer that fires when nothing has changed since the last display.
    if (!display_dirty) {
        return;
    }
    display_dirty = false;
    last_display = Clock::now();
    // This records what was shown, so staleCheck can tell when the stale flag changes.
    shown_stale = feed->snapshot().stale;
    emit q.snapshotChanged();
}

}  // namespace temla::korvu_sdk::detail
