#pragma once

// The session's worker thread: it runs the blocking steps of a connection attempt (connect, login,
// robot selection) one job at a time, so that the session thread never waits for them. The session
// owns it; stop() drops the queued jobs and joins the thread, which ends once the running step has
// returned within its connect or request bound.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace temla::korvu_sdk
{
class RobotProxy;
}

namespace temla::korvu_sdk::detail
{

class ConnectionWorker
{
public:
    ConnectionWorker() = default;
    ~ConnectionWorker() { stop(); }
    ConnectionWorker(const ConnectionWorker &) = delete;
    ConnectionWorker &operator=(const ConnectionWorker &) = delete;

    // Queues job behind the running and queued ones; starts the thread on first use.
    void post(std::function<void()> job);
    // Drops the queued jobs and joins the thread; post() starts it again.
    void stop();

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};

// Where a connection attempt goes: the controller, the credentials and the robot (by name when it has
// one, else by index).
struct AttemptPlan {
    QString host;
    int port = 0;
    QString user;
    QString password;
    int robot_index = -1;
    QString robot_name;
};

// How an attempt ended.
struct AttemptResult {
    enum class Kind { Selected, Retry, Fatal, Cancelled };
    Kind kind = Kind::Retry;
    QString error;         // Retry and Fatal
    int robot_index = -1;  // Selected
    QString robot_name;    // Selected
};

// One attempt on the worker: disconnects what is left of the previous connection, connects, logs in
// and selects the robot. logging_in is called once the clients are connected; cancelled is asked
// between the steps.
AttemptResult attemptConnection(RobotProxy &proxy, const AttemptPlan &plan,
                                const std::function<void()> &logging_in,
                                const std::function<bool()> &cancelled);

}  // namespace temla::korvu_sdk::detail
