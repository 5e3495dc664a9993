/*
 * Runs jobs on a worker thread of its own: post queues a job and starts the thread if none is
 * running, run takes the jobs one at a time in order, and stop drops the queued jobs and joins the
 * thread. attemptConnection makes one attempt: it disconnects, connects, logs in, picks the robot
 * by name or index and selects it. Each failure is sorted into Fatal, Retry or Cancelled.
 */
#include "connection_worker_p.h"

#include <QCoreApplication>

#include <string>
#include <utility>
#include <vector>

#include "robot_proxy/robot_proxy.h"
#include "session_log_p.h"

namespace temla::korvu_sdk::detail
{

namespace
{

QString text(const char *source)
{
    return QCoreApplication::translate("temla::korvu_sdk::RobotSession", source);
}

AttemptResult ended(AttemptResult::Kind kind, QString error)
{
    AttemptResult result;
    result.kind = kind;
    result.error = std::move(error);
    return result;
}

// A failure the next attempt cannot mend.
bool fatal(RobotProxy::Failure failure)
{
    // A wrong address or a rejected login would fail the same way on the next attempt, so only
    // these two end the retries.
    return failure == RobotProxy::Failure::BadAddress || failure == RobotProxy::Failure::LoginRejected;
}

AttemptResult failedStep(RobotProxy &proxy)
{
    // The error is read before disconnectFromServer, so the reported text belongs to the step that
    // failed.
    const RobotProxy::LastError error = proxy.lastError();
    proxy.disconnectFromServer();
    return ended(fatal(error.failure) ? AttemptResult::Kind::Fatal : AttemptResult::Kind::Retry, error.text);
}

int robotIndexOf(const std::vector<std::string> &names, const AttemptPlan &plan)
{
    // A name, when given, takes precedence over the index, and -1 means no match; for example,
    // names {"a", "b"} with robot_index 2 and no name gives -1.
    if (!plan.robot_name.isEmpty()) {
        const std::string wanted = plan.robot_name.toStdString();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == wanted) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    return plan.robot_index >= 0 && static_cast<std::size_t>(plan.robot_index) < names.size()
               ? plan.robot_index
               : -1;
}

}  // namespace

void ConnectionWorker::post(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(std::move(job));
    // After a stop the joined thread is no longer joinable, so the next post clears stopping and
    // starts a new thread under the lock.
    if (!thread.joinable()) {
        stopping = false;
        thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void ConnectionWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Queued jobs are dropped; a job that is already running finishes before join returns.
        jobs.clear();
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) {
        thread.join();
    }
}

void ConnectionWorker::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) {
            return;
        }
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        // The lock is released while the job runs, so post and stop can proceed; stopping is seen
        // at the next wait.
        lock.unlock();
        job();
        lock.lock();
    }
}

AttemptResult attemptConnection(RobotProxy &proxy, const AttemptPlan &plan,
                                const std::function<void()> &logging_in,
                                const std::function<bool()> &cancelled)
{
    // What a lost connection left behind (a client still connected) would make connect refuse.
    proxy.disconnectFromServer();
    if (cancelled()) {
        return ended(AttemptResult::Kind::Cancelled, {});
    }
    if (proxy.connect(plan.host, plan.port) != 0) {
        return failedStep(proxy);
    }
    logging_in();
    // Cancellation is checked only between steps; a connect or login that is already under way
    // runs to its end.
    if (cancelled()) {
        proxy.disconnectFromServer();
        return ended(AttemptResult::Kind::Cancelled, {});
    }
    if (proxy.login(plan.user, plan.password) != 0) {
        return failedStep(proxy);
    }
    const int index = robotIndexOf(proxy.getRobotNames(), plan);
    // A robot that is not found is Fatal, because retrying the same plan would find the same
    // names.
    if (index < 0) {
        proxy.disconnectFromServer();
        const QString error = plan.robot_name.isEmpty()
                                  ? text("The controller has no robot %1").arg(plan.robot_index)
                                  : text("The controller has no robot called %1").arg(plan.robot_name);
        return ended(AttemptResult::Kind::Fatal, error);
    }
    if (proxy.selectRobot(index) != 0) {
        return failedStep(proxy);
    }
    AttemptResult result;
    result.kind = AttemptResult::Kind::Selected;
    result.robot_index = index;
    result.robot_name = proxy.getRobotName();
    qCDebug(lcSession) << "Selected robot" << result.robot_name << "at" << plan.host << plan.port;
    return result;
}

}  // namespace temla::korvu_sdk::detail
