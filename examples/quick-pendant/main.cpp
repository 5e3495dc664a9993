// quick-pendant: a touch operator window written in QML on the module RobotProxy. Without --host it
// starts a simulated controller in its own process (when built with the simulator). All of the window
// is QML (Main.qml and the files beside it); this file only reads the options, installs the catalogue's
// translations and starts the simulator.
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTranslator>
#include <QUrl>

#include <iostream>

#include "pendant_launch.h"

int main(int argc, char **argv)
{
    // The program panel reads program files with XMLHttpRequest.
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("quick-pendant");
    const pendant_launch::Options options =
        pendant_launch::parse(app, "Touch operator window for one robot controller.");
    QTranslator catalogue;
    QTranslator qt;
    pendant_launch::installTranslations(catalogue, qt, options.translations);

    try {
        const pendant_launch::Controller controller = pendant_launch::controllerFor(options);
        QQmlApplicationEngine engine;
#ifdef QUICK_PENDANT_QML_IMPORT_DIR
        engine.addImportPath(QUICK_PENDANT_QML_IMPORT_DIR);
#endif
        const QString script =
            options.script.isEmpty()
                ? QString()
                : QUrl::fromLocalFile(QDir::current().absoluteFilePath(options.script)).toString();
        engine.setInitialProperties({{"host", controller.host},
                                     {"port", controller.port},
                                     {"user", options.user},
                                     {"password", options.password},
                                     {"robot", options.robot},
                                     {"programFile", script}});
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
            Qt::QueuedConnection);
        engine.load(QUrl(QStringLiteral("qrc:/QuickPendant/Main.qml")));
        return app.exec();
    } catch (const std::exception &e) {
        std::cerr << "quick-pendant: " << e.what() << std::endl;
        return 1;
    }
}
