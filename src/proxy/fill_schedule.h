#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace temla::korvu_sdk::detail
{

// Runs one table's fills on a thread of its own, one at a time. A request while a fill runs leaves
// one more fill to run after it; further requests merge into that one, so however often the
// controller asks, at most one fill runs and one waits. The thread ends when no fill waits.
class FillSchedule
{
public:
    FillSchedule() = default;
    // Joins the thread, which has left its last fill by the time its owner goes (the fill holds the
    // owner); when the thread itself drops the last hold, it is the one running here and is detached.
    ~FillSchedule();
    FillSchedule(const FillSchedule &) = delete;
    FillSchedule &operator=(const FillSchedule &) = delete;

    // fill is what one fill runs; it keeps alive whatever it uses.
    void request(std::function<void()> fill);
    // Drops the waiting fill and refuses new ones; a running fill ends by its own checks.
    void cancel();

private:
    void run(const std::function<void()> &fill);

    std::mutex mutex;
    bool running = false;
    bool waiting = false;
    bool cancelled = false;
    std::thread worker;
};

}  // namespace temla::korvu_sdk::detail
