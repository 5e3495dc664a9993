#pragma once
// What the benchmarks of an application thread under load share (the session's and the QML
// pendant's): the thread's CPU clock, running its event loop for a while, and a steady stream of
// robot messages into the simulator.
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QTimer>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "korvu_sim/simulator.h"

namespace session_load
{

using Clock = std::chrono::steady_clock;

constexpr int kMessagesPerSecond = 1000;
constexpr std::chrono::milliseconds kInjectPeriod{10};
// An info-level catalogue message with one argument: formatted and reported, no popup.
constexpr int kMessageCode = 5;
constexpr int kMessageLevel = 3;

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline void runEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(duration.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

// What a thread used while its event loop ran: the share of one core in percent, over the wall time.
struct ThreadLoad {
    double cpu_pct = 0.0;
    double wall_seconds = 0.0;
};

// Runs this thread's event loop for one second per iteration of state.
inline ThreadLoad measureThreadLoad(benchmark::State &state)
{
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu_start = threadCpuSeconds();
        runEventLoop(std::chrono::seconds(1));
        cpu += threadCpuSeconds() - cpu_start;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return {wall > 0.0 ? 100.0 * cpu / wall : 0.0, wall};
}

// Injects kMessagesPerSecond robot messages a second until destroyed.
class MessageFeeder
{
public:
    explicit MessageFeeder(temla::korvu_sim::Simulator &sim)
        : thread([this, &sim] {
              const auto per_batch =
                  static_cast<std::size_t>(kMessagesPerSecond * kInjectPeriod.count() / 1000);
              std::vector<temla::common_interface::RobotMsg> batch(per_batch);
              for (auto &msg : batch) {
                  msg.code = kMessageCode;
                  msg.level = kMessageLevel;
                  msg.source = "robot1";
                  msg.args = {"1"};
              }
              auto next = Clock::now();
              while (!stopping) {
                  sim.injectMessages(batch);
                  next += kInjectPeriod;
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~MessageFeeder()
    {
        stopping = true;
        thread.join();
    }
    MessageFeeder(const MessageFeeder &) = delete;
    MessageFeeder &operator=(const MessageFeeder &) = delete;

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace session_load
