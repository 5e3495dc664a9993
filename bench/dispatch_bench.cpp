// The robot-message dispatch against a minimal baseline, both fed the same batch of 100 messages from a
// realtime frame. Ours: RobotProxy::robotMessageCallback of a proxy logged in to an in-process simulator
// (127.0.0.1, no realtime frames), with one direct receiver on the text notification. The baseline: a
// minimal QObject that takes the batch out of the frame and, per message, looks the template up in the
// catalogue, fills it with QString::arg and emits one signal to one direct receiver.
//   bench/dispatch_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "korvu_sdk/input_parser.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sim/simulator.h"
#include "robot_proxy/error_code.h"
#include "robot_proxy/robot_proxy.h"

namespace
{

using temla::common_interface::RobotMsg;
using temla::korvu_sdk::InputParser;
using temla::korvu_sdk::RobotProxy;

constexpr int kBatchSize = 100;

// Information messages (level 3: no popup) of the first robot, with one or two arguments each.
std::vector<RobotMsg> batch()
{
    struct Row {
        int code;
        std::vector<std::string> args;
    };
    const Row rows[] = {{10001, {"3"}}, {30010, {"2"}}, {20, {"12", "1"}}, {0, {"hello"}}};
    std::vector<RobotMsg> out;
    for (int i = 0; i < kBatchSize; ++i) {
        const Row &row = rows[i % 4];
        RobotMsg msg;
        msg.timestamp = 1000 + i;
        msg.level = 3;
        msg.code = row.code;
        msg.source = "robot1";
        msg.args = row.args;
        out.push_back(std::move(msg));
    }
    return out;
}

InputParser frameOf(const std::vector<RobotMsg> &messages)
{
    return InputParser({InputParser::Value(messages)});
}

// Counts what it receives, so that the texts are used.
class Receiver : public QObject
{
    Q_OBJECT
public:
    void take(int, const QString &, int, int, const QString &msg) { characters += msg.size(); }
    long long characters = 0;
};

class Baseline : public QObject
{
    Q_OBJECT
public:
    void dispatch(InputParser &parser)
    {
        for (const RobotMsg &msg : parser.popRobotMsgVector()) {
            QString text = ErrorCode::lookup(msg.code);
            for (const auto &arg : msg.args) {
                text = text.arg(QString::fromStdString(arg));
            }
            emit message(0, QString::fromStdString(msg.source), 4, msg.code, text);
        }
    }

signals:
    void message(int robot_index, QString src, int level, int code, QString msg);
};

void dispatchOurs(benchmark::State &state)
{
    temla::korvu_sim::SimulatorOptions options;
    options.manual_stepping = true;
    temla::korvu_sim::Simulator sim(options);
    sim.start();
    RobotProxy proxy;
    proxy.getRpcClient()->setRequestTimeout(5000);
    if (proxy.connect(QString::fromStdString(sim.host()), sim.basePort()) != 0 ||
        proxy.login("admin", "admin") != 0 || proxy.selectRobot(0) != 0) {
        state.SkipWithError("no session with the simulator");
        return;
    }
    Receiver receiver;
    QObject::connect(&proxy, qOverload<int, QString, int, int, QString>(&RobotProxy::robotMessageRecieved),
                     &receiver, &Receiver::take, Qt::DirectConnection);
    const auto messages = batch();
    for (auto _ : state) {
        InputParser parser = frameOf(messages);
        proxy.robotMessageCallback(parser);
    }
    benchmark::DoNotOptimize(receiver.characters);
    state.SetItemsProcessed(state.iterations() * kBatchSize);
    proxy.disconnectFromServer();
    sim.stop();
}
BENCHMARK(dispatchOurs)->Name("dispatch/ours");

void dispatchBaseline(benchmark::State &state)
{
    Baseline baseline;
    Receiver receiver;
    QObject::connect(&baseline, &Baseline::message, &receiver, &Receiver::take, Qt::DirectConnection);
    const auto messages = batch();
    for (auto _ : state) {
        InputParser parser = frameOf(messages);
        baseline.dispatch(parser);
    }
    benchmark::DoNotOptimize(receiver.characters);
    state.SetItemsProcessed(state.iterations() * kBatchSize);
}
BENCHMARK(dispatchBaseline)->Name("dispatch/baseline");

}  // namespace

#include "dispatch_bench.moc"
