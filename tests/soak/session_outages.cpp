// Outage run (not part of the test suite): a RobotSession against the simulator (in this process,
// over loopback) through a series of outages, alternately every connection dropped and the simulator
// stopped and started again on the same port. Each time the session must come back to Ready with the
// same robot within the back-off delay plus one second of the controller being back, with exactly one
// Reconnecting per outage; descriptors, threads and memory must stay flat. Prints the figures; exit
// status 1 when a check failed.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "korvu_sim/simulator.h"
#include "robot_proxy/robot_session.h"
#include "test_support/process_memory.h"
#include "test_support/wait.h"

namespace
{

using temla::korvu_sdk::RobotSession;
using State = RobotSession::ConnectionState;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRobots = 2;
constexpr int kSelected = 1;
// How long the restarted controller stays away.
constexpr auto kDownTime = 200ms;
// Outages before the resources are first counted: the allocator and Qt's caches settle.
constexpr int kWarmUp = 10;
// Allowed growth from the warm-up to the end.
constexpr int kFdSlack = 2;
constexpr int kThreadSlack = 1;
constexpr long kMemorySlackKib = 4096;

int entriesIn(const char *directory)
{
    int count = 0;
    if (DIR *dir = opendir(directory)) {
        while (const dirent *entry = readdir(dir)) {
            count += entry->d_name[0] == '.' ? 0 : 1;
        }
        closedir(dir);
    }
    return count;
}

struct Resources {
    int fds = entriesIn("/proc/self/fd");
    int threads = entriesIn("/proc/self/task");
    long rss_kib = test_support::residentKib();
};

std::unique_ptr<temla::korvu_sim::Simulator> startedSimulator(int base_port)
{
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = kRobots;
    options.base_port = base_port;
    auto sim = std::make_unique<temla::korvu_sim::Simulator>(options);
    sim->start();
    return sim;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Outages of a RobotSession against the simulator");
    parser.addHelpOption();
    const QCommandLineOption outages_option("outages", "Number of outages.", "n", "100");
    parser.addOption(outages_option);
    parser.process(app);
    const int outages = std::max(1, parser.value(outages_option).toInt());

    auto sim = startedSimulator(0);
    const int port = sim->basePort();
    RobotSession session;
    session.setRequestTimeout(2000);
    int reconnecting = 0;
    QObject::connect(&session, &RobotSession::stateChanged,
                     [&](State state) { reconnecting += state == State::Reconnecting ? 1 : 0; });
    session.open(QString::fromStdString(sim->host()), port, "admin", "admin", kSelected);
    if (!test_support::waitUntil([&] { return session.state() == State::Ready; })) {
        std::printf("not Ready: %s\n", qPrintable(session.lastError()));
        return 1;
    }
    const QString robot = session.robotName();
    // At most two attempts: one may fail while the restarted controller is still away.
    const auto policy = session.reconnectPolicy();
    const auto bound = policy.first_delay * 3 + 1s;
    int failures = 0;
    Clock::duration slowest{};
    Resources warm;
    const auto started = Clock::now();
    for (int i = 0; i < outages; ++i) {
        const bool restart = i % 2 == 1;
        if (restart) {
            sim->stop();
            std::this_thread::sleep_for(kDownTime);
            sim = startedSimulator(port);
        } else {
            sim->dropConnections(temla::korvu_sim::ServerKind::All);
        }
        const auto back = Clock::now();
        const bool ready = test_support::waitUntil(
            [&] { return reconnecting == i + 1 && session.state() == State::Ready; }, 10s);
        const auto took = Clock::now() - back;
        slowest = std::max(slowest, took);
        if (!ready || took > bound || session.robotName() != robot || reconnecting != i + 1) {
            ++failures;
            std::printf("outage %d (%s): ready %d after %.0f ms, Reconnecting %d, robot %s: %s\n", i + 1,
                        restart ? "restart" : "drop", ready ? 1 : 0,
                        std::chrono::duration<double, std::milli>(took).count(), reconnecting,
                        qPrintable(session.robotName()), qPrintable(session.lastError()));
        }
        if (i + 1 == kWarmUp) {
            warm = Resources{};
        }
    }
    // Let the last connection's stray threads and queued events settle before counting.
    test_support::waitUntil([] { return false; }, 500ms);
    const Resources end;
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "outages %d in %.1f s, slowest recovery %.0f ms (bound %lld ms), Reconnecting %d, failures %d\n",
        outages, seconds, std::chrono::duration<double, std::milli>(slowest).count(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()),
        reconnecting, failures);
    std::printf(
        "after %d outages: fds %d, threads %d, rss %ld KiB; at the end: fds %d, threads %d, rss %ld KiB\n",
        kWarmUp, warm.fds, warm.threads, warm.rss_kib, end.fds, end.threads, end.rss_kib);
    const bool flat =
        outages <= kWarmUp || (end.fds <= warm.fds + kFdSlack && end.threads <= warm.threads + kThreadSlack &&
                               end.rss_kib <= warm.rss_kib + kMemorySlackKib);
    if (!flat) {
        std::printf("resources grew\n");
    }
    return failures == 0 && flat && reconnecting == outages ? 0 : 1;
}
