#pragma once
// What the two pendants (Widgets and QML) share at start-up: their command line, the catalogue's
// translations and the controller, a simulator they start without --host. The build defines
// PENDANT_WITH_SIMULATOR and PENDANT_TRANSLATIONS_DIR (robot_proxy_pendant_launch in
// examples/CMakeLists.txt).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <stdexcept>

#ifdef PENDANT_WITH_SIMULATOR
#include <korvu_sim/scenario.h>
#include <korvu_sim/simulator.h>
#endif

namespace pendant_launch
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

inline Options parse(const QCoreApplication &app, const char *description)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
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
#ifdef PENDANT_TRANSLATIONS_DIR
    if (options.translations.isEmpty()) {
        options.translations = PENDANT_TRANSLATIONS_DIR;
    }
#endif
    return options;
}

inline QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 renamed QLibraryInfo::location to path.
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// The session translates the catalogue texts with the installed translator, so this comes first.
inline void installTranslations(QTranslator &catalogue, QTranslator &qt, const QString &folder)
{
    if (qt.load(QLocale(), "qtbase", "_", qtTranslationsPath())) {
        QCoreApplication::installTranslator(&qt);
    }
    if (!folder.isEmpty() && catalogue.load(QLocale(), "robot_proxy", "_", folder)) {
        QCoreApplication::installTranslator(&catalogue);
    }
}

// The controller a pendant works with: the one --host names or, without it, a simulated controller
// running in this process for as long as this lives.
struct Controller {
#ifdef PENDANT_WITH_SIMULATOR
    std::unique_ptr<temla::korvu_sim::Simulator> simulator;
#endif
    QString host;
    int port = 0;
};

#ifdef PENDANT_WITH_SIMULATOR
inline std::unique_ptr<temla::korvu_sim::Simulator> startSimulator(const QString &scenario)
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

// The controller of the options; std::runtime_error when there is no --host and the pendant is built
// without the simulator.
inline Controller controllerFor(const Options &options)
{
    Controller controller;
    controller.host = options.host;
    controller.port = options.port;
    if (!controller.host.isEmpty()) {
        return controller;
    }
#ifdef PENDANT_WITH_SIMULATOR
    controller.simulator = startSimulator(options.scenario);
    controller.host = QString::fromStdString(controller.simulator->host());
    controller.port = controller.simulator->basePort();
    return controller;
#else
    throw std::runtime_error("built without the simulator; give --host");
#endif
}

}  // namespace pendant_launch
