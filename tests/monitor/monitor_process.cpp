/*
 * Launches the monitor and the simulator as child processes and reads their output for the tests.
 * runProgram blocks until the child ends or is killed. waitForOutput instead polls a running
 * child, so a test can act on it (signal it, stop a simulator) once some output appears. jsonLines
 * turns collected stdout into objects and signalLines keeps only the signal ones. Program and
 * scenario paths come from build-time macros.
 */
#include "monitor_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace monitor_test
{

QString monitorProgram()
{
    return MONITOR_PROGRAM;
}

QString simulatorProgram()
{
    return SIMULATOR_PROGRAM;
}

QString scenarioPath(const char *name)
{
    return QString(MONITOR_TEST_SCENARIOS) + "/" + name;
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    // A program that fails to start gives the default run: finished false and exit_code -1.
    if (!process.waitForStarted()) {
        return run;
    }
    run.finished = process.waitForFinished(static_cast<int>(timeout.count()));
    if (!run.finished) {
        // Kills the child and then waits for it, so its output can still be read and no child
        // outlives the test. A killed child has not exited normally, so exit_code becomes -1.
        process.kill();
        process.waitForFinished();
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runMonitor(const QStringList &arguments, std::chrono::milliseconds timeout)
{
    return runProgram(monitorProgram(), arguments, timeout);
}

bool waitForOutput(QProcess &process, QString &collected,
                   const std::function<bool(const QString &)> &condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    // Polls in waits of 50 ms. On timeout or exit it reads the rest once more and checks again, so
    // output written just before the exit still counts.
    while (!condition(collected)) {
        if (clock.elapsed() > timeout.count() || process.state() == QProcess::NotRunning) {
            collected += QString::fromUtf8(process.readAllStandardOutput());
            return condition(collected);
        }
        process.waitForReadyRead(50);
        collected += QString::fromUtf8(process.readAllStandardOutput());
    }
    return true;
}

std::vector<nlohmann::json> jsonLines(const QString &out)
{
    std::vector<nlohmann::json> lines;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
        // With exceptions off, a bad line parses to a discarded value, which is not an object, so
        // it fails the test and is skipped.
        auto parsed = nlohmann::json::parse(line.toStdString(), nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << "not a JSON object: " << line.toStdString();
        if (parsed.is_object()) {
            lines.push_back(std::move(parsed));
        }
    }
    return lines;
}

std::vector<nlohmann::json> signalLines(const std::vector<nlohmann::json> &lines)
{
    std::vector<nlohmann::json> emitted;
    for (const auto &line : lines) {
        if (line.contains("signal")) {
            emitted.push_back(line);
        }
    }
    return emitted;
}

int unusedBasePort()
{
    for (int tries = 0; tries < 50; ++tries) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            continue;
        }
        // Listening on port 0 lets the system pick a free port p, and base = p - 4 keeps base + 4
        // free. For p 40004, base is 40000, and 40002 and 40010 are then tested by binding; each
        // probe closes when it leaves scope.
        const int base = probe.serverPort() - 4;
        probe.close();
        // Requiring base above 1024 keeps every probed port out of the privileged range.
        bool free = base > 1024;
        for (int offset : {2, 10}) {
            QTcpServer other;
            free = free && other.listen(QHostAddress::LocalHost, static_cast<quint16>(base + offset));
        }
        if (free) {
            return base;
        }
    }
    // 0 means all 50 tries failed.
    return 0;
}

}  // namespace monitor_test
