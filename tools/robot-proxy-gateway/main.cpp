// robot-proxy-gateway: publishes a cell of controllers on an MQTT broker as a Sparkplug B edge node.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <iostream>

#include "cell.h"
#include "config.h"
#include "gateway_core.h"
#include "gateway_log.h"
#include "interrupt.h"
#include "mqtt_link.h"
#include "robot_proxy/version.h"

namespace
{

constexpr int kExitUsage = 1;

// The configuration file named on the command line; exits with a message naming the problem.
gateway::GatewayConfig readCommandLine(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Publishes the robots of several controllers on an MQTT broker as a Sparkplug B edge node.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"config", "The gateway's configuration (JSON).", "file"});
    parser.process(app);
    if (!parser.isSet("config") || !parser.positionalArguments().isEmpty()) {
        std::cerr << "robot-proxy-gateway: give --config FILE (see robot-proxy-gateway --help)\n";
        std::exit(kExitUsage);
    }
    try {
        return gateway::loadConfig(parser.value("config").toStdString());
    } catch (const gateway::ConfigError &e) {
        std::cerr << "robot-proxy-gateway: " << e.what() << "\n";
        std::exit(kExitUsage);
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    // A service's log: the libraries' debug lines only on request (QT_LOGGING_RULES overrides this).
    QLoggingCategory::setFilterRules("*.debug=false");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("robot-proxy-gateway");
    QCoreApplication::setApplicationVersion(ROBOT_PROXY_VERSION);
    const gateway::GatewayConfig config = readCommandLine(app);

    gateway::MqttLink link(config);
    gateway::GatewayCore core(
        {config.group, config.node, config.deadband, config.commands}, link,
        [](const std::string &line) { qCWarning(gatewayLog).noquote() << line.c_str(); });
    link.setCore(core);
    gateway::Cell cell(config, core);

    monitor::InterruptWatcher interrupts;
    QObject::connect(&interrupts, &monitor::InterruptWatcher::interrupted, &app, [&](int) {
        link.stop();
        QCoreApplication::quit();
    });
    link.start();
    cell.start();
    return QCoreApplication::exec();
}
