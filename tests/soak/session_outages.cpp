// Outage run (not part of the test suite): a RobotSession against the simulator program (korvu-sim, over
// loopback) through a series of outages, alternately every connection dropped by the controller (its
// scenario drops them once, half a second after the first login) and the program killed with SIGKILL
// and started again on the same port. Each time the session must come back to Ready with the same robot
// within the back-off delay plus one second of the controller being back, with exactly one Reconnecting
// per outage; descriptors, threads and memory of this process must stay flat. Prints the figures; exit
// status 1 when a check failed.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// The controller program, dropping every connection half a second after its first login.
class ControllerProgram
{
public:
    explicit ControllerProgram(const QString &scenario) : scenario(scenario) {}
    ~ControllerProgram() { kill(); }

    // Starts it on base_port (0: a free one); the base port it serves, 0 when it did not start.
    int start(int base_port)
    {
        process = std::make_unique<QProcess>();
        process->start(KORVU_SIM_PROGRAM, {"--port", QString::number(base_port), "--robots",
                                           QString::number(kRobots), "--scenario", scenario});
        return process->waitForStarted() ? servedBasePort() : 0;
    }

    void kill()
    {
        if (process && process->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
            process->waitForFinished(5000);
        }
    }

private:
    // From the program's first line: "... base port <port> (rpc ...".
    int servedBasePort()
    {
        QString err;
        const QString marker = "base port ";
        process->setReadChannel(QProcess::StandardError);
        while (!err.contains(" (rpc")) {
            if (!process->waitForReadyRead(10000)) {
                return 0;
            }
            err += QString::fromUtf8(process->readAllStandardError());
        }
        const int from = static_cast<int>(err.indexOf(marker) + marker.size());
        return err.mid(from, err.indexOf(' ', from) - from).toInt();
    }

    QString scenario;
    std::unique_ptr<QProcess> process;
};

QString writeDropScenario(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("drop.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(R"({"events": [{"at": 0.5, "drop": "all"}]})");
    }
    return path;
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

    const QTemporaryDir dir;
    ControllerProgram controller(writeDropScenario(dir));
    const int port = controller.start(0);
    if (port == 0) {
        std::printf("the controller program did not start\n");
        return 1;
    }
    RobotSession session;
    session.setRequestTimeout(2000);
    int reconnecting = 0;
    // When the session saw the loss: a slow recovery tells whether the loss or the attempt took long.
    Clock::time_point lost_at{};
    QObject::connect(&session, &RobotSession::stateChanged, [&](State state) {
        if (state == State::Reconnecting) {
            ++reconnecting;
            lost_at = Clock::now();
        }
    });
    session.open("127.0.0.1", port, "admin", "admin", kSelected);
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
        Clock::time_point back;
        if (restart) {
            controller.kill();
            std::this_thread::sleep_for(kDownTime);
            controller.start(port);
            back = Clock::now();
        } else {
            // The controller drops the connections by itself; it is back at once.
            test_support::waitUntil([&] { return reconnecting == i + 1; }, 10s);
            back = lost_at;
        }
        const bool ready = test_support::waitUntil(
            [&] { return reconnecting == i + 1 && session.state() == State::Ready; }, 10s);
        const auto took = Clock::now() - back;
        slowest = std::max(slowest, took);
        if (!ready || took > bound || session.robotName() != robot || reconnecting != i + 1) {
            ++failures;
            std::printf(
                "outage %d (%s): ready %d after %.0f ms (loss seen after %.0f ms), Reconnecting %d, robot "
                "%s: %s\n",
                i + 1, restart ? "restart" : "drop", ready ? 1 : 0,
                std::chrono::duration<double, std::milli>(took).count(),
                std::chrono::duration<double, std::milli>(lost_at - back).count(), reconnecting,
                qPrintable(session.robotName()), qPrintable(session.lastError()));
        }
        if (i + 1 == kWarmUp) {
            warm = Resources{};
        }
    }
    // Counted while the session is Ready after the last outage, as after the warm-up; the restarted
    // controller would drop the connections once more, so the run ends here.
    const Resources end;
    const int reconnecting_seen = reconnecting;
    session.close();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "outages %d in %.1f s, slowest recovery %.0f ms (bound %lld ms), Reconnecting %d, failures %d\n",
        outages, seconds, std::chrono::duration<double, std::milli>(slowest).count(),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()),
        reconnecting_seen, failures);
    std::printf(
        "after %d outages: fds %d, threads %d, rss %ld KiB; at the end: fds %d, threads %d, rss %ld KiB\n",
        kWarmUp, warm.fds, warm.threads, warm.rss_kib, end.fds, end.threads, end.rss_kib);
    const bool flat =
        outages <= kWarmUp || (end.fds <= warm.fds + kFdSlack && end.threads <= warm.threads + kThreadSlack &&
                               end.rss_kib <= warm.rss_kib + kMemorySlackKib);
    if (!flat) {
        std::printf("resources grew\n");
    }
    return failures == 0 && flat && reconnecting_seen == outages ? 0 : 1;
}
