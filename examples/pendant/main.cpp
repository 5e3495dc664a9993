// pendant: an operator window on librobot_proxy's RobotSession. Without --host it starts a simulated
// controller in its own process (when built with the simulator). The window shows the connection's
// state and reconnects by itself; a refused login or a missing robot is shown there.
#include <QApplication>
#include <QTranslator>

#include <iostream>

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

    try {
        const pendant_launch::Controller controller = pendant_launch::controllerFor(options);
        // The session connects, and reconnects after a loss, while the window shows its state.
        temla::korvu_sdk::RobotSession session;
        const pendant::ControllerLogin login{controller.host, controller.port, options.user,
                                             options.password};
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
