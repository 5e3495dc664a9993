#include "pendant_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "control_panel.h"
#include "indicator_panel.h"
#include "jog_controller.h"
#include "message_panel.h"
#include "motion_panel.h"
#include "program_panel.h"
#include "robot_proxy/robot_proxy.h"
#include "robot_view.h"

namespace pendant
{
namespace
{

using temla::korvu_sdk::RobotProxy;
constexpr int kRefreshIntervalMs = 100;

}  // namespace

PendantWindow::PendantWindow(RobotProxy &proxy, QWidget *parent)
    : QMainWindow(parent),
      proxy(proxy),
      commands(proxy),
      jog(new JogController(commands, this)),
      robot_selector(new QComboBox(this)),
      connection(new QLabel(this)),
      indicators(new IndicatorPanel(this)),
      controls(new ControlPanel(this)),
      motion(new MotionPanel(this)),
      program_panel(new ProgramPanel(this)),
      message_panel(new MessagePanel(this))
{
    setWindowTitle(tr("Robot pendant"));
    robot_selector->setObjectName("robotSelector");
    robot_selector->setMinimumWidth(160);
    connection->setObjectName("connectionLabel");
    auto *bar = addToolBar(tr("Robot"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(tr("Robot "), this));
    bar->addWidget(robot_selector);
    bar->addSeparator();
    bar->addWidget(connection);

    auto *left = new QWidget(this);
    auto *left_layout = new QVBoxLayout(left);
    left_layout->addWidget(indicators);
    left_layout->addWidget(controls);
    left_layout->addStretch(1);
    auto *top = new QWidget(this);
    auto *top_layout = new QHBoxLayout(top);
    top_layout->addWidget(left);
    top_layout->addWidget(motion);
    top_layout->addWidget(program_panel, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(message_panel);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    resize(1280, 800);

    connectProxySignals();
    connectPanels();
    refresh_timer.setInterval(kRefreshIntervalMs);
    connect(&refresh_timer, &QTimer::timeout, this, &PendantWindow::refresh);
    refresh_timer.start();
    fillRobotSelector();
    refresh();
}

void PendantWindow::refresh()
{
    const RobotView view = readRobotView(proxy);
    indicators->show(view);
    controls->show(view);
    motion->show(view);
    program_panel->setPaused(view.runtime_state == temla::common_interface::RuntimeState::Paused);
    showConnection();
}

void PendantWindow::connectProxySignals()
{
    // The window is the context of every connection: signals emitted on the library's threads
    // arrive queued on the GUI thread.
    connect(&proxy, &RobotProxy::popup, this, [this](int, int level, QString title, QString msg, int) {
        message_panel->addPopup(level, title, msg);
    });
    connect(&proxy, &RobotProxy::popupAxisError, this,
            [this](int, int level, QString title, QString msg, int, QString axis) {
                message_panel->addPopup(level, title + " " + axis, msg);
            });
    connect(&proxy, &RobotProxy::popupDismiss, this,
            [this](QString src) { message_panel->dismissPopups(src); });
    connect(&proxy, &RobotProxy::systemHalt, this,
            [this](QString src) { message_panel->addPopup(3, src, tr("system halt")); });
    connect(&proxy, QOverload<int, QString, int, int, QString>::of(&RobotProxy::robotMessageRecieved), this,
            [this](int, QString src, int level, int, QString msg) {
                message_panel->addMessage(level, src, msg);
            });
    connect(&proxy, QOverload<int, QString>::of(&RobotProxy::scriptError), this,
            [this](int line, QString error) { program_panel->showError(line, error); });
    connect(&proxy, QOverload<QString>::of(&RobotProxy::scriptError), this,
            [this](QString error) { program_panel->showError(0, error); });
    connect(&proxy, &RobotProxy::runtimeContextUpdated, this,
            [this](int, int line, int, QString) { program_panel->highlightLine(line); });
    connect(&proxy, &RobotProxy::taskDeleted, this, [this](int) { program_panel->highlightLine(0); });
    connect(&proxy, &RobotProxy::logined, this, [this](bool) { fillRobotSelector(); });
    connect(&proxy, &RobotProxy::disconnected, this,
            [this] { message_panel->addNote(tr("disconnected from the controller")); });
}

void PendantWindow::connectPanels()
{
    connect(robot_selector, QOverload<int>::of(&QComboBox::activated), this, &PendantWindow::chooseRobot);
    connect(controls, &ControlPanel::powerOnRequested, this, [this] { report(commands.powerOn()); });
    connect(controls, &ControlPanel::brakeReleaseRequested, this,
            [this] { report(commands.releaseBrakes()); });
    connect(controls, &ControlPanel::powerOffRequested, this, [this] { report(commands.powerOff()); });
    connect(controls, &ControlPanel::unlockRequested, this,
            [this] { report(commands.unlockProtectiveStop()); });
    connect(controls, &ControlPanel::manualModeRequested, this,
            [this](bool manual) { report(commands.setManualMode(manual)); });
    connect(controls, &ControlPanel::speedRequested, this,
            [this](double fraction) { report(commands.setSpeedFraction(fraction)); });
    connect(motion, &MotionPanel::jogPressed, jog, &JogController::start);
    connect(motion, &MotionPanel::jogReleased, jog, &JogController::stop);
    connect(jog, &JogController::refused, this, [this](const QString &text) { report({false, text}); });
    connect(program_panel, &ProgramPanel::startRequested, this, &PendantWindow::startProgram);
    connect(program_panel, &ProgramPanel::pauseRequested, this, [this] { report(commands.pauseProgram()); });
    connect(program_panel, &ProgramPanel::resumeRequested, this,
            [this] { report(commands.resumeProgram()); });
    connect(program_panel, &ProgramPanel::stopRequested, this, [this] { report(commands.stopProgram()); });
}

void PendantWindow::report(const CommandOutcome &outcome)
{
    if (outcome.accepted) {
        return;
    }
    statusBar()->showMessage(outcome.text, 5000);
    message_panel->addNote(outcome.text);
}

void PendantWindow::fillRobotSelector()
{
    const QSignalBlocker blocker(robot_selector);
    robot_selector->clear();
    for (const auto &name : proxy.getRobotNames()) {
        robot_selector->addItem(QString::fromStdString(name));
    }
    robot_selector->setCurrentIndex(proxy.getRobotIndex());
}

void PendantWindow::chooseRobot(int index)
{
    try {
        if (proxy.selectRobot(index) != 0) {
            message_panel->addNote(tr("robot %1 cannot be selected").arg(index));
        }
    } catch (const std::exception &e) {
        message_panel->addNote(tr("selecting robot %1 failed: %2").arg(index).arg(e.what()));
    }
    fillRobotSelector();
}

void PendantWindow::startProgram()
{
    program_panel->clearError();
    report(commands.sendProgram(program_panel->script()));
}

void PendantWindow::showConnection()
{
    const bool connected = proxy.hasConnected();
    connection->setText(connected ? (proxy.hasLogined() ? tr("logged in") : tr("connected"))
                                  : tr("not connected"));
}

}  // namespace pendant
