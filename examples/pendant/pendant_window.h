#pragma once

#include <QMainWindow>
#include <QString>

namespace temla::korvu_sdk
{
class RobotSession;
class RobotCommand;
}  // namespace temla::korvu_sdk

class QComboBox;
class QLabel;

namespace pendant
{

class ControlPanel;
class IndicatorPanel;
class JogController;
class MessagePanel;
class MotionPanel;
class ProgramPanel;
struct RobotView;

// Where the session connects; the robot selector opens the session again with another robot.
struct ControllerLogin {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// The operator window on one RobotSession (owned by the caller, opened by it or by the robot
// selector). The window follows the session's signals on the GUI thread: its snapshots at the
// display rate, its messages and popups; commands are the session's and report how they ended.
class PendantWindow : public QMainWindow
{
    Q_OBJECT

public:
    PendantWindow(temla::korvu_sdk::RobotSession &session, ControllerLogin login, QWidget *parent = nullptr);

    MessagePanel *messages() const { return message_panel; }
    ProgramPanel *program() const { return program_panel; }
    // Shows the session's snapshot now instead of at its next change.
    void refresh();

private:
    void connectSessionSignals();
    void connectPanels();
    void fillRobotSelector();
    void chooseRobot(int index);
    void startProgram();
    void showConnection(const RobotView &view);
    // A command that does not end Done is reported in the status bar and the message log.
    void track(temla::korvu_sdk::RobotCommand *command, const QString &what);
    void report(const QString &text);

    temla::korvu_sdk::RobotSession &session;
    ControllerLogin login;
    JogController *jog;
    QComboBox *robot_selector;
    QLabel *connection;
    IndicatorPanel *indicators;
    ControlPanel *controls;
    MotionPanel *motion;
    ProgramPanel *program_panel;
    MessagePanel *message_panel;
};

}  // namespace pendant
