/*
 * Builds the operator window around one RobotSession: a toolbar with the robot selector and
 * connection text, then the indicator, control, motion and program panels above a resizable
 * message log. The constructor lays out the widgets, wires the session's signals and the panels'
 * requests, fills the selector and shows the current snapshot. refresh is the one place that turns
 * a snapshot into what the panels show, and it runs on every snapshot change and every state
 * change. Panel requests become session commands. Their finished signal goes through track or
 * startProgram into report, which writes any non-empty outcome to the status bar and the message
 * log.
 */
#include "pendant_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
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
#include "robot_commands.h"
#include "robot_proxy/robot_proxy.h"
#include "robot_proxy/robot_session.h"
#include "robot_view.h"

namespace pendant
{
namespace
{

using temla::korvu_sdk::CommandResult;
using temla::korvu_sdk::RobotCommand;
using temla::korvu_sdk::RobotProxy;
using temla::korvu_sdk::RobotSession;
using State = RobotSession::ConnectionState;

// How long a reported outcome stays in the status bar; the same text stays in the message log.
constexpr int kStatusMessageMs = 5000;

QString stateName(State state)
{
    // Takes the enumerator's name from Qt's meta-object, so the label reads e.g. Ready. A value
    // with no enumerator gives a null key and so an empty name.
    return QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(static_cast<int>(state)));
}

}  // namespace

// Every panel and widget is created with this window as parent, so the window owns and deletes
// them; the session is only referenced.
PendantWindow::PendantWindow(RobotSession &session, ControllerLogin login, QWidget *parent)
    : QMainWindow(parent),
      session(session),
      login(std::move(login)),
      jog(new JogController(session, this)),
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
    // The stretch keeps the indicators and controls packed at the top of the left column.
    left_layout->addStretch(1);
    auto *top = new QWidget(this);
    auto *top_layout = new QHBoxLayout(top);
    top_layout->addWidget(left);
    top_layout->addWidget(motion);
    // Stretch 1 gives the program editor the width the side panels leave.
    top_layout->addWidget(program_panel, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(message_panel);
    // Extra height on resize goes to the message log, the splitter's second widget.
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    resize(1280, 800);

    // Signals are connected first, then the selector is filled and refresh shows the present
    // snapshot, so the panels do not start from their defaults.
    connectSessionSignals();
    connectPanels();
    fillRobotSelector();
    refresh();
}

void PendantWindow::refresh()
{
    const RobotView view = readRobotView(session);
    indicators->show(view);
    controls->show(view);
    motion->show(view);
    // The program buttons follow availableCommands, which enables them only when the session is
    // Ready and its snapshot is not stale.
    program_panel->setControlsEnabled(availableCommands(view).program);
    program_panel->setPaused(view.runtime_state == temla::common_interface::RuntimeState::Paused);
    showConnection(view);
}

void PendantWindow::connectSessionSignals()
{
    connect(&session, &RobotSession::snapshotChanged, this, &PendantWindow::refresh);
    connect(&session, &RobotSession::stateChanged, this, [this](State state) {
        // On Ready the robot list is read from the proxy again. Reconnecting and Failed leave a
        // note with the session's last error. Every state ends in refresh, so the connection label
        // and button states follow.
        if (state == State::Ready) {
            fillRobotSelector();
        } else if (state == State::Reconnecting) {
            message_panel->addNote(tr("connection lost: %1; reconnecting").arg(session.lastError()));
        } else if (state == State::Failed) {
            message_panel->addNote(tr("connection failed: %1").arg(session.lastError()));
        }
        refresh();
    });
    connect(&session, &RobotSession::popupRaised, message_panel, &MessagePanel::addPopup);
    connect(&session, &RobotSession::popupDismissed, message_panel, &MessagePanel::dismissPopup);
    connect(&session, &RobotSession::messageReceived, this,
            [this](int level, int, const QString &source, const QString &text) {
                message_panel->addMessage(level, source, text);
            });
    connect(&session, &RobotSession::programLineChanged, program_panel, &ProgramPanel::highlightLine);
    connect(&session, &RobotSession::runtimeStateChanged, this,
            [this](temla::common_interface::RuntimeState state) {
                if (state == temla::common_interface::RuntimeState::Stopped) {
                    program_panel->highlightLine(0);
                }
            });
    // Script errors come with their line from the proxy below the session; it lives as long as the
    // session, across reconnections.
    RobotProxy *proxy = session.proxy();
    connect(proxy, QOverload<int, QString>::of(&RobotProxy::scriptError), program_panel,
            &ProgramPanel::showError);
    connect(proxy, QOverload<QString>::of(&RobotProxy::scriptError), this,
            [this](const QString &error) { program_panel->showError(0, error); });
}

void PendantWindow::connectPanels()
{
    // activated is emitted only for a choice made by the user, so setting the selector from code
    // does not reopen the session.
    connect(robot_selector, QOverload<int>::of(&QComboBox::activated), this, &PendantWindow::chooseRobot);
    connect(controls, &ControlPanel::powerOnRequested, this,
            [this] { track(session.powerOn(), tr("power on")); });
    connect(controls, &ControlPanel::brakeReleaseRequested, this,
            [this] { track(session.releaseBrakes(), tr("brake release")); });
    connect(controls, &ControlPanel::powerOffRequested, this,
            [this] { track(session.powerOff(), tr("power off")); });
    connect(controls, &ControlPanel::unlockRequested, this,
            [this] { track(session.unlockProtectiveStop(), tr("unlock")); });
    // Mode switching is no session command: the returned text is reported at once, and an empty
    // text (accepted) is dropped by report.
    connect(controls, &ControlPanel::manualModeRequested, this,
            [this](bool manual) { report(requestOperationalMode(session, manual)); });
    connect(controls, &ControlPanel::speedRequested, this,
            [this](double fraction) { track(session.setSpeedFraction(fraction), tr("speed")); });
    // Jogging goes straight to the JogController: press starts and release stops, and any refusal
    // comes back as text through report.
    connect(motion, &MotionPanel::jogPressed, jog, &JogController::start);
    connect(motion, &MotionPanel::jogReleased, jog, &JogController::stop);
    connect(jog, &JogController::refused, this, &PendantWindow::report);
    connect(program_panel, &ProgramPanel::startRequested, this, &PendantWindow::startProgram);
    connect(program_panel, &ProgramPanel::pauseRequested, this,
            [this] { track(session.pauseProgram(), tr("pause")); });
    connect(program_panel, &ProgramPanel::resumeRequested, this,
            [this] { track(session.resumeProgram(), tr("resume")); });
    connect(program_panel, &ProgramPanel::stopRequested, this,
            [this] { track(session.stopProgram(), tr("program stop")); });
}

void PendantWindow::track(RobotCommand *command, const QString &what)
{
    // outcomeText is empty for Done, so only failures reach report. The command name is copied
    // into the lambda because it runs after track has returned.
    connect(command, &RobotCommand::finished, this,
            [this, what](const CommandResult &result) { report(outcomeText(what, result)); });
}

void PendantWindow::report(const QString &text)
{
    // An empty text means there is nothing to tell, from Done or an accepted mode change.
    if (text.isEmpty()) {
        return;
    }
    statusBar()->showMessage(text, kStatusMessageMs);
    message_panel->addNote(text);
}

void PendantWindow::fillRobotSelector()
{
    // Signals stay blocked until the function returns, so clearing, refilling and reselecting the
    // list are not taken as a choice.
    const QSignalBlocker blocker(robot_selector);
    robot_selector->clear();
    for (const auto &name : session.proxy()->getRobotNames()) {
        robot_selector->addItem(QString::fromStdString(name));
    }
    // Selects the session's current robot if its name is among the listed items.
    robot_selector->setCurrentText(session.robotName());
}

void PendantWindow::chooseRobot(int index)
{
    // Picking the robot already open does nothing. Any other reopens the session with the stored
    // login and that name, and the new states arrive through stateChanged.
    if (robot_selector->itemText(index) != session.robotName()) {
        session.open(login.host, login.port, login.user, login.password, robot_selector->itemText(index));
    }
}

void PendantWindow::startProgram()
{
    // Clears the previous run's error before the new script is sent.
    program_panel->clearError();
    // The run ends Aborted when it is stopped; that is the operator's doing, not news.
    auto *run = session.runProgram(program_panel->script());
    connect(run, &RobotCommand::finished, this, [this](const CommandResult &result) {
        // Only an abort with code 0 is kept quiet. Aborted with code 0 after Stop gives no line,
        // while Aborted with code 3 or a Refused run is reported; Done yields empty text, which
        // report drops.
        if (result.outcome != temla::korvu_sdk::CommandOutcome::Aborted || result.code != 0) {
            report(outcomeText(tr("program"), result));
        }
    });
}

void PendantWindow::showConnection(const RobotView &view)
{
    const State state = session.state();
    QString text = QString("%1  %2").arg(login.host, stateName(state));
    // For example the label reads "<host>  Ready (values stale)" or "<host>  Failed: <last
    // error>".
    if (state == State::Ready && view.stale) {
        text += tr(" (values stale)");
    } else if (state == State::Failed) {
        text += ": " + session.lastError();
    }
    connection->setText(text);
}

}  // namespace pendant
