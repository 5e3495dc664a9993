// quick-pendant: a touch operator window written in QML on the module RobotProxy. Without --host it
// starts a simulated controller in its own process (when built with the simulator). All of the window
// is QML (Main.qml and the files beside it); this file only reads the options, installs the catalogue's
// translations and starts the simulator.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QTranslator>
#include <QUrl>

#include <iostream>
#include <memory>

#ifdef QUICK_PENDANT_WITH_SIMULATOR
#include "korvu_sim/scenario.h"
#include "korvu_sim/simulator.h"
#endif

namespace
{

struct Options {
    QString host;
    int port = 30000;
    QString user = "admin";
    QString password = "admin";
    int robot = 0;
    QString scenario;
    QString script;
    QString translations;
};

Options parse(const QGuiApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Touch operator window for one robot controller.");
    parser.addHelpOption();
    parser.addOptions({
        {"host", "Controller address; without it a simulated controller runs in this process.", "address"},
        {"port", "Controller base port (default 30000).", "port", "30000"},
        {"user", "Login user (default admin).", "name", "admin"},
        {"password", "Login password (default admin).", "password", "admin"},
        {"robot", "Index of the robot to select first (default 0).", "N", "0"},
        {"scenario", "Scenario file for the simulated controller.", "file"},
        {"script", "Program file to load into the program panel.", "file"},
        {"translations", "Folder with the catalogue translations (robot_proxy_<lang>.qm).", "folder"},
    });
    parser.process(app);
    Options options;
    options.host = parser.value("host");
    options.port = parser.value("port").toInt();
    options.user = parser.value("user");
    options.password = parser.value("password");
    options.robot = parser.value("robot").toInt();
    options.scenario = parser.value("scenario");
    options.script = parser.value("script");
    options.translations = parser.value("translations");
#ifdef QUICK_PENDANT_TRANSLATIONS_DIR
    if (options.translations.isEmpty()) {
        options.translations = QUICK_PENDANT_TRANSLATIONS_DIR;
    }
#endif
    return options;
}

// The session translates the catalogue texts with the installed translator, so this comes first.
void installTranslations(QGuiApplication &app, QTranslator &catalogue, QTranslator &qt, const QString &folder)
{
    if (qt.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&qt);
    }
    if (!folder.isEmpty() && catalogue.load(QLocale(), "robot_proxy", "_", folder)) {
        app.installTranslator(&catalogue);
    }
}

#ifdef QUICK_PENDANT_WITH_SIMULATOR
std::unique_ptr<temla::korvu_sim::Simulator> startSimulator(const QString &scenario)
{
    temla::korvu_sim::SimulatorOptions options;
    if (!scenario.isEmpty()) {
        options =
            temla::korvu_sim::applyScenario(options, temla::korvu_sim::loadScenario(scenario.toStdString()));
    }
    auto simulator = std::make_unique<temla::korvu_sim::Simulator>(options);
    simulator->start();
    return simulator;
}
#endif

}  // namespace

int main(int argc, char **argv)
{
    // The program panel reads program files with XMLHttpRequest.
    qputenv("QML_XHR_ALLOW_FILE_READ", "1");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("quick-pendant");
    const Options options = parse(app);
    QTranslator catalogue;
    QTranslator qt;
    installTranslations(app, catalogue, qt, options.translations);

    QString host = options.host;
    int port = options.port;
    try {
#ifdef QUICK_PENDANT_WITH_SIMULATOR
        std::unique_ptr<temla::korvu_sim::Simulator> simulator;
        if (host.isEmpty()) {
            simulator = startSimulator(options.scenario);
            host = QString::fromStdString(simulator->host());
            port = simulator->basePort();
        }
#else
        if (host.isEmpty()) {
            std::cerr << "quick-pendant: built without the simulator; give --host" << std::endl;
            return 1;
        }
#endif
        QQmlApplicationEngine engine;
#ifdef QUICK_PENDANT_QML_IMPORT_DIR
        engine.addImportPath(QUICK_PENDANT_QML_IMPORT_DIR);
#endif
        const QString script =
            options.script.isEmpty()
                ? QString()
                : QUrl::fromLocalFile(QDir::current().absoluteFilePath(options.script)).toString();
        engine.setInitialProperties({{"host", host},
                                     {"port", port},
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
