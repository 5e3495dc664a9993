/*
 * Exposes an in-process simulated controller to QML. The Simulator is created and started in the
 * constructor and stopped in the destructor, so it runs exactly as long as this object, which
 * quick_test_main creates once and shares with every QML engine. The constant properties give the
 * address that QML clients connect to. The invokable methods convert QML's ints, strings and lists
 * into the simulator's own types before passing them on.
 */
#include "simulator_control.h"

#include <chrono>

SimulatorControl::SimulatorControl(QObject *parent)
    : QObject(parent), sim(std::make_unique<temla::korvu_sim::Simulator>())
{
    sim->start();
}

SimulatorControl::~SimulatorControl()
{
    sim->stop();
}

QString SimulatorControl::host() const
{
    return QString::fromStdString(sim->host());
}

int SimulatorControl::port() const
{
    return sim->basePort();
}

QString SimulatorControl::pendantDir() const
{
    return QStringLiteral(QUICK_PENDANT_DIR);
}

void SimulatorControl::setRobotMode(int robot, int mode)
{
    // The int is cast to RobotModeType without a check, so QML must pass a valid enumerator value.
    sim->setRobotMode(robot, static_cast<temla::common_interface::RobotModeType>(mode));
}

void SimulatorControl::protectiveStop(int robot)
{
    sim->protectiveStop(robot);
}

double SimulatorControl::jointPosition(int robot, int joint) const
{
    const auto q = sim->jointPositions(robot);
    // A joint index outside the reported positions, negative or too large, yields 0.0 instead of
    // indexing past the vector.
    return joint >= 0 && static_cast<std::size_t>(joint) < q.size() ? q[static_cast<std::size_t>(joint)]
                                                                    : 0.0;
}

bool SimulatorControl::waitForSteady(int robot, int timeout_ms) const
{
    return sim->waitForSteady(robot, std::chrono::milliseconds(timeout_ms));
}

void SimulatorControl::injectMessage(int code, int level, const QString &source, const QStringList &args)
{
    temla::common_interface::RobotMsg message;
    message.code = code;
    message.level = level;
    message.source = source.toStdString();
    for (const auto &arg : args) {
        message.args.push_back(arg.toStdString());
    }
    sim->injectMessage(message);
}

void SimulatorControl::dropConnections()
{
    sim->dropConnections(temla::korvu_sim::ServerKind::All);
}

QStringList SimulatorControl::receivedScripts() const
{
    QStringList scripts;
    for (const auto &script : sim->receivedScripts()) {
        scripts.append(QString::fromStdString(script));
    }
    return scripts;
}
