// The QML pendant's cost on the GUI thread: the CPU time that thread spends per second of wall time with
// the pendant visible (offscreen, Qt Quick's software renderer, which renders on the GUI thread too)
// while the simulator streams four robots' state, the selected arm moves, and 1,000 robot messages a
// second arrive (the message list keeps its 1,000 rows). Goal: at most 5 % of one core. Also the
// property notifications per second of the session's busiest property, which the display rate bounds.

#include <chrono>
#include <map>
#include <memory>

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>

#include "korvu_sim/simulator.h"
#include "robot_proxy/error_code.h"
#include "session_load.h"

namespace
{

using session_load::MessageFeeder;
using session_load::runEventLoop;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRobots = 4;
constexpr int kReadyState = 3;  // RobotSession.Ready

// Counts the NOTIFY signals of every property of an object, by property.
class NotifyCounter : public QObject
{
    Q_OBJECT

public:
    explicit NotifyCounter(QObject *watched)
    {
        const QMetaObject *meta = watched->metaObject();
        const int slot = metaObject()->indexOfSlot("count()");
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal()) {
                names[property.notifySignalIndex()] = property.name();
                QMetaObject::connect(watched, property.notifySignalIndex(), this, slot);
            }
        }
    }
    void reset() { counts.clear(); }
    // The property notified most often and how often.
    std::pair<QByteArray, std::size_t> busiest() const
    {
        std::pair<QByteArray, std::size_t> most{"", 0};
        for (const auto &[signal, n] : counts) {
            if (n > most.second) {
                most = {names.at(signal), n};
            }
        }
        return most;
    }

public Q_SLOTS:
    void count() { ++counts[senderSignalIndex()]; }

private:
    std::map<int, QByteArray> names;
    std::map<int, std::size_t> counts;
};

void BM_PendantGuiThreadLoad(benchmark::State &state)
{
    temla::korvu_sim::SimulatorOptions options;
    options.robot_count = kRobots;
    temla::korvu_sim::Simulator sim(options);
    sim.start();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(ROBOT_PROXY_QML_DIR));
    engine.setInitialProperties({{"host", QString::fromStdString(sim.host())},
                                 {"port", sim.basePort()},
                                 {"user", "admin"},
                                 {"password", "admin"},
                                 {"robot", 0},
                                 {"programFile", QString()}});
    engine.load(QUrl::fromLocalFile(QStringLiteral(QUICK_PENDANT_DIR "/Main.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects()[0]);
    QObject *session = window ? window->findChild<QObject *>(QStringLiteral("session")) : nullptr;
    if (!session) {
        state.SkipWithError("the pendant did not load");
        return;
    }
    const auto deadline = Clock::now() + 15s;
    while (session->property("state").toInt() != kReadyState && Clock::now() < deadline) {
        runEventLoop(10ms);
    }
    if (session->property("state").toInt() != kReadyState) {
        state.SkipWithError("the session did not become Ready");
        return;
    }
    // The arm moves all the time, so every frame changes the joints and the TCP.
    QQmlExpression move(
        qmlContext(session), session,
        QStringLiteral("moveJoint(jointPositions.map((q, i) => i === 0 ? q + 3 : q), 0.2, 1.0)"));
    move.evaluate();
    NotifyCounter notifications(session);
    MessageFeeder feeder(sim);
    runEventLoop(1s);
    notifications.reset();
    const auto [cpu_pct, wall] = session_load::measureThreadLoad(state);
    const auto [busiest, count] = notifications.busiest();
    state.counters["gui_cpu_pct_of_core"] = cpu_pct;
    state.counters["busiest_notifications_per_s"] = static_cast<double>(count) / wall;
    state.counters["display_hz"] = session->property("displayRate").toDouble();
    state.SetLabel(busiest.toStdString());
}
BENCHMARK(BM_PendantGuiThreadLoad)
    ->Name("quick_pendant_gui_thread/ours/robots:4/msgs_per_s:1000/display_hz:30")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Visible offscreen, drawn by the software renderer: no display or GPU needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    ErrorCode::buildTransMap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}

#include "quick_pendant_bench.moc"
