// A session with the simulator over loopback through RobotProxy: connect, log in and receive the
// first realtime frame; and robot messages from the simulator through the proxy's dispatch.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include "korvu_sdk/rpc_client.h"
#include "korvu_sim/simulator.h"
#include "net_rig.h"
#include "robot_proxy/realtime_robot_state.h"
#include "robot_proxy/robot_proxy.h"

namespace
{

using net_bench::Clock;
using net_bench::kRequestTimeoutMs;
using temla::common_interface::RobotMsg;
using temla::korvu_sdk::RobotProxy;

// Bounds the wait for the first state frame after login; when it passes, first.wait() returns
// false and the iteration is reported as failed.
constexpr auto kFirstFrameTimeout = std::chrono::seconds(2);
// The track callback runs on every state frame (the state channel's period).
constexpr double kEveryFrame = 0.02;

// The simulator is already started on return, so callers can read its host and base port at once;
// the caller owns it for the whole benchmark.
std::unique_ptr<temla::korvu_sim::Simulator> startedSimulator(int robots)
{
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = robots;
    auto sim = std::make_unique<temla::korvu_sim::Simulator>(options);
    sim->start();
    return sim;
}

// Converts any steady_clock duration to fractional milliseconds, for example 1500 microseconds
// gives 1.5.
double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Signalled by the cache's first state frame.
class FirstFrame
{
public:
    // The flag is set under the lock and the notify comes after it is released. Because of the
    // flag, a frame that arrives before wait() is called is still seen: the predicate is checked
    // before blocking.
    void seen()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            arrived = true;
        }
        cv.notify_all();
    }
    // Returns true once arrived is set and false after two seconds without it. The predicate also
    // absorbs spurious wakeups.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, kFirstFrameTimeout, [this] { return arrived; });
    }

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool arrived = false;
};

// One simulator serves every iteration, with state.range(0) robots (1 or 4). Each iteration builds
// a fresh proxy and times connect, login and the first frame separately.
void BM_ConnectLoginFirstFrame(benchmark::State &state)
{
    const auto sim = startedSimulator(static_cast<int>(state.range(0)));
    const QString host = QString::fromStdString(sim->host());
    double connect_ms = 0.0;
    double login_ms = 0.0;
    double frame_ms = 0.0;
    for (auto _ : state) {
        // Building the proxy and registering the callback stay untimed, so the iteration time
        // covers only the three steps.
        state.PauseTiming();
        auto proxy = std::make_unique<RobotProxy>();
        proxy->getRpcClient()->setRequestTimeout(kRequestTimeoutMs);
        FirstFrame first;
        // The callback is registered before connect, so a frame arriving right after login cannot
        // be missed.
        proxy->getRealTimeState()->startTrackRecord(
            [&first](const std::vector<double> &, const std::vector<double> &) { first.seen(); },
            kEveryFrame);
        state.ResumeTiming();
        const auto start = Clock::now();
        // With the && chain, a failed step skips the later ones. Their timestamps are still taken,
        // so the skipped intervals come out near zero.
        bool ok = proxy->connect(host, sim->basePort()) == 0;
        const auto connected = Clock::now();
        ok = ok && proxy->login("admin", "admin") == 0;
        const auto logged_in = Clock::now();
        ok = ok && first.wait();
        const auto first_frame = Clock::now();
        // Stopping, disconnecting and destroying the proxy are left out of the measured time.
        state.PauseTiming();
        connect_ms += milliseconds(connected - start);
        login_ms += milliseconds(logged_in - connected);
        frame_ms += milliseconds(first_frame - logged_in);
        proxy->getRealTimeState()->stopTrackRecord();
        proxy->disconnectFromServer();
        proxy.reset();
        state.ResumeTiming();
        // The failure check comes after teardown, so even a failed proxy is stopped and destroyed
        // before the loop exits.
        if (!ok) {
            state.SkipWithError("connect, login or the first frame failed");
            break;
        }
    }
    // The three steps' shares of the time, each averaged over the iterations.
    using benchmark::Counter;
    // kAvgIterations divides each sum by the iteration count: 30 ms of connect time over 10
    // iterations reports 3 ms.
    state.counters["connect_ms"] = Counter(connect_ms, Counter::kAvgIterations);
    state.counters["login_ms"] = Counter(login_ms, Counter::kAvgIterations);
    state.counters["first_frame_ms"] = Counter(frame_ms, Counter::kAvgIterations);
}
BENCHMARK(BM_ConnectLoginFirstFrame)
    ->Name("connect_login_first_frame/ours")
    ->ArgName("robots")
    ->Arg(1)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// An info-level catalogue message with one argument: formatted and signalled, no popup.
constexpr int kMessageCode = 5;
constexpr int kMessageLevel = 3;
constexpr std::size_t kBatch = 20000;
constexpr auto kDeliveryTimeout = std::chrono::seconds(60);

// Each message carries its own index as its single argument, so the 20000 messages of a batch
// differ from one another.
std::vector<RobotMsg> messageBatch()
{
    std::vector<RobotMsg> batch(kBatch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        batch[i].code = kMessageCode;
        batch[i].level = kMessageLevel;
        batch[i].source = "robot1";
        batch[i].args = {std::to_string(i)};
    }
    return batch;
}

class MessageCount
{
public:
    // The count grows across all iterations and is never reset.
    void seen()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
        }
        cv.notify_all();
    }
    // n is a running total: after k iterations it waits for k × 20000 messages, not for one batch.
    bool waitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, kDeliveryTimeout, [&] { return count >= n; });
    }

private:
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t count = 0;
};

// Messages injected into the simulator, sent on its message channel, decoded and dispatched by the
// proxy up to its robotMessageRecieved signal, received by a direct connection.
void BM_RobotMessagesEndToEnd(benchmark::State &state)
{
    const auto sim = startedSimulator(1);
    // Declared first, so that it outlives the proxy whose dispatch counts into it.
    MessageCount received;
    RobotProxy proxy;
    proxy.getRpcClient()->setRequestTimeout(kRequestTimeoutMs);
    // With DirectConnection the lambda runs on whichever thread emits the signal, not through an
    // event loop here; MessageCount's mutex covers that.
    QObject::connect(
        &proxy, qOverload<int, QString, int, RobotMsg>(&RobotProxy::robotMessageRecieved), &proxy,
        [&received](int, QString, int, RobotMsg) { received.seen(); }, Qt::DirectConnection);
    if (proxy.connect(QString::fromStdString(sim->host()), sim->basePort()) != 0 ||
        proxy.login("admin", "admin") != 0) {
        state.SkipWithError("cannot log in to the simulator");
        return;
    }
    const auto batch = messageBatch();
    std::size_t sent = 0;
    Clock::duration elapsed{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // The timed span runs from injection until the last message of this batch has been
        // counted.
        sim->injectMessages(batch);
        sent += batch.size();
        if (!received.waitFor(sent)) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        elapsed += Clock::now() - start;
    }
    // Messages over the summed timed spans: 60000 messages in 1.5 s gives 40000 per second.
    state.counters["msgs_per_s"] = static_cast<double>(sent) / std::chrono::duration<double>(elapsed).count();
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    proxy.disconnectFromServer();
}
BENCHMARK(BM_RobotMessagesEndToEnd)
    ->Name("robot_messages/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
