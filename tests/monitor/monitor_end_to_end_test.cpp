// The monitor program run against the embedded simulator and against a korvu-sim process.
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "monitor_process.h"

namespace monitor_test
{
namespace
{

using nlohmann::json;
using namespace std::chrono_literals;

// The popup text the scenarios produce. The JSON test expects it in both the popup and the text
// message signals, and the human test expects it in the POPUP line.
constexpr char kPopupText[] = "[10001] joint3 error: over current";

// Index of the first signal line at or after from that matches, or npos.
std::size_t find(const std::vector<json> &emitted, std::size_t from, const std::string &name,
                 const json &args)
{
    // Starting at from lets a caller walk an ordered list of expected signals while any number of
    // other lines come between them.
    for (std::size_t i = from; i < emitted.size(); ++i) {
        // A null args matches any arguments, so only the name is checked. An array must be equal
        // element by element.
        if (emitted[i]["signal"] == name && (args.is_null() || emitted[i]["args"] == args)) {
            return i;
        }
    }
    // npos is borrowed from std::string only as the not-found marker.
    return std::string::npos;
}

// Runs the short scenario for 2.5 s and checks both the shape of every line and the order of the
// signals in it.
TEST(MonitorJson, ScenarioSignalsArriveInOrderAsParseableLines)
{
    const ProgramRun run =
        runMonitor({"--json", "--scenario", scenarioPath("short.json"), "--duration", "2.5"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    // jsonLines already fails the test for any line that is not a JSON object, and the ASSERT then
    // needs at least one object.
    const auto lines = jsonLines(run.out);
    ASSERT_FALSE(lines.empty());

    // previous_t starts at 0, so the first time stamp must not be negative and each later one must
    // be no smaller than the one before.
    double previous_t = 0.0;
    int state_lines = 0;
    for (const auto &line : lines) {
        ASSERT_TRUE(line.contains("t") && line["t"].is_number()) << line.dump();
        EXPECT_GE(line["t"].get<double>(), previous_t) << line.dump();
        previous_t = line["t"].get<double>();
        if (line.contains("state")) {
            ++state_lines;
            // A state line holds exactly the keys t and state, and a signal line holds exactly t,
            // signal and args.
            EXPECT_EQ(line.size(), 2u) << line.dump();
            EXPECT_TRUE(line["state"]["joint_positions"].is_array());
        } else {
            ASSERT_TRUE(line.contains("signal") && line["args"].is_array()) << line.dump();
            EXPECT_EQ(line.size(), 3u) << line.dump();
        }
    }
    EXPECT_GE(state_lines, 1);

    const auto emitted = signalLines(lines);
    const std::vector<std::pair<std::string, json>> expected = {
        {"connected", nullptr},
        {"logined", json::array({true})},
        {"robotModeChanged", json::array({0, 5})},
        {"popup", json::array({0, 2, "robot1", kPopupText, 0})},
        {"robotMessageRecieved", json::array({0, "robot1", 2, 10001, kPopupText})},
        {"robotMessageRecieved", nullptr},
        {"safetyModeChanged", json::array({0, 5})},
        {"popupDismiss", json::array({"robot1"})},
        {"logined", json::array({false})},
        {"disconnected", json::array()},
    };
    // Each expected signal is searched after the one found before it, so the order is enforced
    // while unrelated signals may come between. The second robotMessageRecieved, with null args,
    // matches whatever message follows the text one.
    std::size_t at = 0;
    for (const auto &[name, args] : expected) {
        const auto found = find(emitted, at, name, args);
        ASSERT_NE(found, std::string::npos) << "no " << name << " " << args.dump() << " after line " << at;
        at = found + 1;
    }
    // The record variant right after the text variant: the RobotMsg as an object.
    const auto text_variant = find(emitted, 0, "popup", nullptr) + 1;
    // If popup is at index p, p + 1 holds the text variant and p + 2 the record variant read here.
    // The loop above already proved that popup exists, and .at throws rather than reading past the
    // end.
    const json &record = emitted.at(text_variant + 1)["args"];
    // The record variant has four arguments; the last is the message as an object, checked field
    // by field below.
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[3]["code"], 10001);
    EXPECT_EQ(record[3]["level"], 1);
    EXPECT_EQ(record[3]["source"], "robot1");
    EXPECT_EQ(record[3]["args"], json::array({"3"}));
    EXPECT_TRUE(record[3]["timestamp"].is_number_integer());
    // disconnected must be the final signal of the run.
    EXPECT_EQ(emitted.back()["signal"], "disconnected");
}

// Runs a Lua script against the plain scenario, checks that its signals come only after the robot
// is selected, and checks that its lines run in order.
TEST(MonitorScript, IsSentOnceSelectedAndRunsLineByLine)
{
    const ProgramRun run = runMonitor({"--json", "--scenario", scenarioPath("plain.json"), "--script",
                                       scenarioPath("two_moves.lua"), "--duration", "6"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    const auto emitted = signalLines(jsonLines(run.out));
    // This signal is taken as the point of selection, and both sequences below are searched from
    // it.
    const auto selected = find(emitted, 0, "sigEipConnectionStatusChanged", nullptr);
    ASSERT_NE(selected, std::string::npos);
    // Messages and the runtime state come on different channels: each keeps its own order.
    const std::vector<std::vector<std::pair<std::string, json>>> sequences = {
        {{"programLoaded", nullptr}, {"runtimeContextUpdated", nullptr}, {"taskDeleted", nullptr}},
        {{"runtimeStateChanged", json::array({0})}, {"runtimeStateChanged", json::array({6})}}};
    for (const auto &sequence : sequences) {
        // Each sequence restarts at selected rather than continuing from the other one, because
        // only the order within one channel is fixed.
        std::size_t at = selected;
        for (const auto &[name, args] : sequence) {
            const auto found = find(emitted, at, name, args);
            ASSERT_NE(found, std::string::npos)
                << "no " << name << " " << args.dump() << " after line " << at;
            at = found + 1;
        }
    }
    std::vector<int> lines;
    for (const auto &line : emitted) {
        if (line["signal"] == "runtimeContextUpdated" && (lines.empty() || lines.back() != line["args"][1])) {
            lines.push_back(line["args"][1].get<int>());
        }
    }
    EXPECT_EQ(lines, (std::vector<int>{1, 2}));
}

// With no scenario or script the run must end by itself with status 0, and its last line must be
// stamped at or after the 1.5 s requested.
TEST(MonitorDuration, EndsNormallyAfterTheDuration)
{
    const ProgramRun run = runMonitor({"--json", "--duration", "1.5"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0);
    const auto lines = jsonLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(lines.back()["t"].get<double>(), 1.5);
}

// One row of the exit status table: a label printed on failure, the arguments and the expected
// exit code.
struct ExitCase {
    const char *name;
    QStringList arguments;
    int exit_code;
};

// Expects status 2 when nothing listens, 3 for a rejected password, 1 for bad or unknown arguments
// and missing files, and 0 for help. Each run is allowed 20 s.
TEST(MonitorExitStatus, EachFailureHasItsStatus)
{
    // The port is free only at the time of this call, which is what the first case relies on.
    const QString port = QString::number(unusedBasePort());
    const std::vector<ExitCase> cases = {
        {"nothing listening", {"--host", "127.0.0.1", "--port", port, "--duration", "5"}, 2},
        {"wrong password", {"--password", "wrong", "--duration", "5"}, 3},
        {"robot out of range", {"--robot", "4", "--duration", "5"}, 1},
        {"bad option", {"--robot", "first"}, 1},
        {"unknown option", {"--colour"}, 1},
        {"missing scenario", {"--scenario", "/nonexistent/scenario.json"}, 1},
        {"missing script", {"--script", "/nonexistent/program.lua"}, 1},
        {"help", {"--help"}, 0},
    };
    for (const auto &c : cases) {
        const ProgramRun run = runMonitor(c.arguments, 20s);
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name << ": " << run.err.toStdString();
    }
}

TEST(MonitorExitStatus, InterruptDisconnectsCleanlyAndExitsWith130)
{
    QProcess process;
    process.start(monitorProgram(), {"--json"});
    ASSERT_TRUE(process.waitForStarted());
    QString out;
    // The match relies on compact JSON, with no spaces between "logined", "args" and the array.
    ASSERT_TRUE(waitForOutput(
        process, out, [](const QString &o) { return o.contains("\"logined\",\"args\":[true]"); }, 20s))
        << out.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    out += QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // 130 is the shell convention of 128 plus SIGINT's number 2. The process must also have exited
    // normally rather than been killed by the signal.
    EXPECT_EQ(process.exitCode(), 130);
    const auto emitted = signalLines(jsonLines(out));
    ASSERT_GE(emitted.size(), 2u);
    // On the interrupt the monitor logs out and then disconnects, so the last two signals are
    // logined [false] and disconnected.
    EXPECT_EQ(emitted[emitted.size() - 2]["signal"], "logined");
    EXPECT_EQ(emitted[emitted.size() - 2]["args"], json::array({false}));
    EXPECT_EQ(emitted.back()["signal"], "disconnected");
}

// Counts only successful logins (logined with [true]) and ignores logouts.
int countLogins(const std::vector<json> &emitted)
{
    int logins = 0;
    for (const auto &s : emitted) {
        logins += s["signal"] == "logined" && s["args"] == json::array({true}) ? 1 : 0;
    }
    return logins;
}

TEST(MonitorReconnect, DroppedConnectionEndsWithoutReconnectAndIsRecoveredWithIt)
{
    const ProgramRun without =
        runMonitor({"--json", "--scenario", scenarioPath("drop.json"), "--duration", "10"}, 30s);
    ASSERT_TRUE(without.finished);
    EXPECT_EQ(without.exit_code, 2) << without.err.toStdString();
    const auto without_lines = jsonLines(without.out);
    ASSERT_FALSE(without_lines.empty());
    // Without --reconnect the drop ends the program early, with status 2, well before the 10 s
    // duration.
    EXPECT_LT(without_lines.back()["t"].get<double>(), 10.0) << "ended at the drop, not after the duration";
    // The loss is reported once, although the monitor then disconnects what is left.
    const auto without_signals = signalLines(without_lines);
    // Unlike find, this count has no null wildcard: args must match exactly.
    const auto count = [&](const std::string &name, const json &args) {
        return std::count_if(without_signals.begin(), without_signals.end(),
                             [&](const json &s) { return s["signal"] == name && s["args"] == args; });
    };
    EXPECT_EQ(count("disconnected", json::array()), 1);
    EXPECT_EQ(count("logined", json::array({false})), 1);

    const ProgramRun with = runMonitor(
        {"--json", "--scenario", scenarioPath("drop.json"), "--reconnect", "--duration", "4"}, 30s);
    ASSERT_TRUE(with.finished);
    EXPECT_EQ(with.exit_code, 0) << with.err.toStdString();
    const auto emitted = signalLines(jsonLines(with.out));
    // With --reconnect the same drop leads to a second login, and the run lasts its full 4 s with
    // status 0.
    EXPECT_GE(countLogins(emitted), 2);
    // Selected again: the selection reports the robot's modes after the second login.
    const auto second_login =
        find(emitted, find(emitted, 0, "disconnected", nullptr), "logined", json::array({true}));
    // If no disconnected is found, the inner find gives npos, so the outer search starts past the
    // end, also returns npos and fails here.
    ASSERT_NE(second_login, std::string::npos);
    EXPECT_NE(find(emitted, second_login, "operationalModeChanged", nullptr), std::string::npos);
}

// Reads the base port from korvu-sim's first line.
int servedBasePort(QProcess &simulator)
{
    QString err;
    const QString marker = "base port ";
    simulator.setReadChannel(QProcess::StandardError);
    // Reads stderr until " (rpc" appears, since the number ends before it. Returns 0 if 10 s pass
    // with no new data.
    while (!err.contains(" (rpc")) {
        if (!simulator.waitForReadyRead(10000)) {
            return 0;
        }
        err += QString::fromUtf8(simulator.readAllStandardError());
    }
    const int from = err.indexOf(marker) + marker.size();
    // For stderr containing "base port 30000 (rpc", from points just past the marker and the next
    // space ends the number, so the result is 30000.
    return err.mid(from, err.indexOf(' ', from) - from).toInt();
}

TEST(MonitorReconnect, LogsInAgainWhenTheControllerProgramRestarts)
{
    QProcess first;
    // The first simulator gets --port 0, and the base port it actually serves is read back from
    // its stderr.
    first.start(simulatorProgram(), {"--port", "0"});
    ASSERT_TRUE(first.waitForStarted());
    const int port = servedBasePort(first);
    ASSERT_GT(port, 0);

    QProcess monitor;
    monitor.start(monitorProgram(), {"--json", "--reconnect", "--host", "127.0.0.1", "--port",
                                     QString::number(port), "--duration", "30"});
    ASSERT_TRUE(monitor.waitForStarted());
    QString out;
    // logins(n) builds a condition that holds once at least n successful logins appear in the
    // output so far. out keeps growing, so logins(2) counts the first login too.
    auto logins = [](int n) {
        return [n](const QString &o) { return countLogins(signalLines(jsonLines(o))) >= n; };
    };
    ASSERT_TRUE(waitForOutput(monitor, out, logins(1), 20s)) << out.toStdString();

    // Stopping the simulator drops the connection. The monitor must report disconnected yet keep
    // running, because of --reconnect.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(waitForOutput(
        monitor, out, [](const QString &o) { return o.contains("\"disconnected\""); }, 20s))
        << out.toStdString() << monitor.readAllStandardError().toStdString() << " exit "
        << monitor.exitCode();
    QProcess second;
    // The second simulator uses the same port, so the monitor's reconnect attempts can reach it.
    second.start(simulatorProgram(), {"--port", QString::number(port)});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(waitForOutput(monitor, out, logins(2), 30s)) << out.toStdString();

    ::kill(static_cast<pid_t>(monitor.processId()), SIGINT);
    EXPECT_TRUE(monitor.waitForFinished(20000));
    EXPECT_EQ(monitor.exitCode(), 130);
    // Cleanup only; the result of stopping the second simulator is not checked.
    second.terminate();
    second.waitForFinished(10000);
}

// Without --json the monitor writes human lines, and this run must show the popup and the status
// line within its 5 s.
TEST(MonitorHumanOutput, DemoScenarioShowsItsPopupWithinFiveSeconds)
{
    const ProgramRun run = runMonitor({"--duration", "5"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString("POPUP robot1: ") + kPopupText)) << run.out.toStdString();
    // Not a terminal: plain lines, no cursor movement or colours.
    EXPECT_FALSE(run.out.contains('\033'));
    EXPECT_TRUE(run.out.contains("state: Ready; robot 0 robot1 (K6)")) << run.out.toStdString();
}

}  // namespace
}  // namespace monitor_test
