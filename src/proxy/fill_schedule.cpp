/*
 * Carries out FillSchedule's one-running, one-waiting scheme: request starts a worker or marks a
 * fill waiting, run repeats while one waits, and cancel clears the wait, with every flag changed
 * only under the mutex.
 */
#include "fill_schedule.h"

namespace temla::korvu_sdk::detail
{

FillSchedule::~FillSchedule()
{
    if (!worker.joinable()) {
        return;
    }
    if (worker.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself, and join would throw, so it is detached.
        worker.detach();
    } else {
        worker.join();
    }
}

void FillSchedule::request(std::function<void()> fill)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled) {
        return;
    }
    if (running) {
        waiting = true;
        return;
    }
    running = true;
    // A previous thread has given up its turn under this lock and only returns now.
    if (worker.joinable()) {
        worker.join();
    }
    worker = std::thread([this, fill = std::move(fill)] { run(fill); });
}

void FillSchedule::run(const std::function<void()> &fill)
{
    bool again = true;
    while (again) {
        fill();
        std::lock_guard<std::mutex> lock(mutex);
        // running is cleared in the same lock that saw no waiting fill, so a later request starts
        // a new thread.
        again = waiting && !cancelled;
        waiting = false;
        running = again;
    }
}

void FillSchedule::cancel()
{
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    waiting = false;
}

}  // namespace temla::korvu_sdk::detail
