// Qt Quick tests of the QML module RobotProxy and of the quick-pendant example, against a simulated
// controller in this process. Each test file gets its own QML engine; all share the simulator.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

#include "simulator_control.h"

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { simulator = std::make_unique<SimulatorControl>(); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(ROBOT_PROXY_QML_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("simulator"), simulator.get());
        engine->rootContext()->setContextProperty(
            QStringLiteral("screenshotPath"),
            qEnvironmentVariable("QUICK_PENDANT_SCREENSHOT", QStringLiteral("quick-pendant.png")));
    }

    void cleanupTestCase() { simulator.reset(); }

private:
    std::unique_ptr<SimulatorControl> simulator;
};

QUICK_TEST_MAIN_WITH_SETUP(robot_proxy_quick, Setup)
#include "quick_test_main.moc"
