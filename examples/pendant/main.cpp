// pendant: an operator window on librobot_proxy's RobotSession. Without --host it starts a simulated
// controller in its own process (when built with the simulator). The window shows the connection's
// state and reconnects by itself; a refused login or a missing robot is shown there.
#include <QApplication>
#include <QTranslator>

#include <iostream>
#include <memory>

#include "pendant_launch.h"
#include "pendant_window.h"
#include "program_panel.h"
#include "robot_proxy/robot_session.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("pendant");
    const pendant_launch::Options options =
        pendant_launch::parse(app, "Operator window for one robot controller.");
    QTranslator catalogue;
    QTranslator qt;
    pendant_launch::installTranslations(catalogue, qt, options.translations);

    QString host = options.host;
    int port = options.port;
    try {
#ifdef PENDANT_WITH_SIMULATOR
        std::unique_ptr<temla::korvu_sim::Simulator> simulator;
        if (host.isEmpty()) {
            simulator = pendant_launch::startSimulator(options.scenario);
            host = QString::fromStdString(simulator->host());
            port = simulator->basePort();
        }
#else
        if (host.isEmpty()) {
            std::cerr << "pendant: built without the simulator; give --host" << std::endl;
            return 1;
        }
#endif
        // The session connects, and reconnects after a loss, while the window shows its state.
        temla::korvu_sdk::RobotSession session;
        const pendant::ControllerLogin login{host, port, options.user, options.password};
        pendant::PendantWindow window(session, login);
        if (!options.script.isEmpty()) {
            window.program()->loadFile(options.script);
        }
        session.open(login.host, login.port, login.user, login.password, options.robot);
        window.show();
        const int status = app.exec();
        session.close();
        return status;
    } catch (const std::exception &e) {
        std::cerr << "pendant: " << e.what() << std::endl;
        return 1;
    }
}
