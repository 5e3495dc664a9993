#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "quick_command.h"
#include "robot_proxy/robot_session.h"

Q_DECLARE_LOGGING_CATEGORY(lcQuick)

namespace temla::korvu_sdk::quick
{

/// RobotSession for QML. It owns a session and shows its latest snapshot as properties. Every value
/// property is read from the snapshot when the session reports new values (at most displayRate times a
/// second) and its NOTIFY signal fires only when that value changed; state, lastError, host, robotNames
/// and robotIndex change with the connection state.
class QuickSession : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RobotSession)
    // The modes' values share names (Running, Disconnected): they are read scoped, as
    // RobotSession.RobotMode.Running; the connection states unscoped, as RobotSession.Ready.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)
    Q_PROPERTY(QStringList robotNames READ robotNames NOTIFY robotNamesChanged)
    Q_PROPERTY(int robotIndex READ robotIndex NOTIFY robotIndexChanged)
    Q_PROPERTY(RobotMode robotMode READ robotMode NOTIFY robotModeChanged)
    Q_PROPERTY(SafetyMode safetyMode READ safetyMode NOTIFY safetyModeChanged)
    Q_PROPERTY(OperationalMode operationalMode READ operationalMode NOTIFY operationalModeChanged)
    Q_PROPERTY(RuntimeState runtimeState READ runtimeState NOTIFY runtimeStateChanged)
    Q_PROPERTY(int programLine READ programLine NOTIFY programLineChanged)
    Q_PROPERTY(QList<double> jointPositions READ jointPositions NOTIFY jointPositionsChanged)
    Q_PROPERTY(QList<double> tcpPose READ tcpPose NOTIFY tcpPoseChanged)
    Q_PROPERTY(double speedFraction READ speedFraction NOTIFY speedFractionChanged)
    Q_PROPERTY(QList<bool> digitalInputs READ digitalInputs NOTIFY digitalInputsChanged)
    Q_PROPERTY(QList<bool> digitalOutputs READ digitalOutputs NOTIFY digitalOutputsChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY staleChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(double displayRate READ displayRate WRITE setDisplayRate NOTIFY displayRateChanged)
    Q_PROPERTY(int requestTimeout READ requestTimeout WRITE setRequestTimeout NOTIFY requestTimeoutChanged)

public:
    /// RobotSession::ConnectionState.
    enum State { Disconnected, Connecting, LoggingIn, Ready, Reconnecting, Failed };
    Q_ENUM(State)
    /// The robot mode (RobotModeType).
    enum class RobotMode {
        NoController = -1,
        Disconnected = 0,
        ConfirmSafety = 1,
        Booting = 2,
        PowerOff = 3,
        PowerOn = 4,
        Idle = 5,
        BrakeReleasing = 6,
        BackDrive = 7,
        Running = 8,
        Maintaince = 9,
        Error = 10,
        PowerOffing = 11
    };
    Q_ENUM(RobotMode)
    /// The safety mode (SafetyModeType).
    enum class SafetyMode {
        Undefined = 0,
        Normal = 1,
        ReducedMode = 2,
        Recovery = 3,
        Violation = 4,
        ProtectiveStop = 5,
        SafeguardStop = 6,
        SystemEmergencyStop = 7,
        RobotEmergencyStop = 8,
        Fault = 9
    };
    Q_ENUM(SafetyMode)
    /// The operational mode (OperationalModeType).
    enum class OperationalMode { Disabled = 0, Automatic = 1, Manual = 2 };
    Q_ENUM(OperationalMode)
    /// The script runtime's state (RuntimeState).
    enum class RuntimeState {
        Running = 0,
        Retracting = 1,
        Pausing = 2,
        Paused = 3,
        Stepping = 4,
        Stopping = 5,
        Stopped = 6,
        Aborting = 7
    };
    Q_ENUM(RuntimeState)
    /// The banks of digital I/O: bank b's I/O i is entry b * ioPerBank + i of digitalInputs and
    /// digitalOutputs.
    enum IoBank { Standard, Tool, Configurable };
    Q_ENUM(IoBank)
    /// Entries per bank in digitalInputs and digitalOutputs.
    static constexpr int kIoPerBank = 64;
    Q_PROPERTY(int ioPerBank READ ioPerBank CONSTANT)

    explicit QuickSession(QObject *parent = nullptr);
    ~QuickSession() override;

    /// The C++ session, for the models and for what QML does not reach.
    RobotSession *session() const { return robot_session.get(); }

    /// Connects to host (base port port), logs in and selects robot: an index or a robot's name.
    Q_INVOKABLE void open(const QString &host, int port, const QString &user, const QString &password,
                          const QVariant &robot = 0);
    /// Disconnects; pending commands end Aborted.
    Q_INVOKABLE void close();
    /// Opens again with the last open()'s controller and login, selecting robot index index.
    Q_INVOKABLE void selectRobot(int index);

    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *powerOn();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *powerOff();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *releaseBrakes();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *unlockProtectiveStop();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *setSpeedFraction(double fraction);
    /// Asks the controller for an operational mode (RobotSession.OperationalMode); Done when it took the
    /// request.
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *setOperationalMode(int mode);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *moveJoint(const QList<double> &target, double speed,
                                                                 double acceleration);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *moveLine(const QList<double> &target, double speed,
                                                                double acceleration);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *stopMotion();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *jogJoint(const QList<double> &speeds,
                                                                double acceleration);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *jogLine(const QList<double> &twist,
                                                               double acceleration);
    Q_INVOKABLE void stopJog();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *setDigitalOutput(int bank, int index, bool value);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *runProgram(const QString &text);
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *pauseProgram();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *resumeProgram();
    Q_INVOKABLE temla::korvu_sdk::quick::QuickCommand *stopProgram();

    State state() const { return current_state; }
    QString host() const { return current_host; }
    QStringList robotNames() const { return robot_names; }
    int robotIndex() const { return robot_index; }
    RobotMode robotMode() const { return static_cast<RobotMode>(shown.robot_mode); }
    SafetyMode safetyMode() const { return static_cast<SafetyMode>(shown.safety_mode); }
    OperationalMode operationalMode() const { return static_cast<OperationalMode>(shown.operational_mode); }
    RuntimeState runtimeState() const { return static_cast<RuntimeState>(shown.runtime_state); }
    int programLine() const { return shown.program_line; }
    QList<double> jointPositions() const { return joint_positions; }
    QList<double> tcpPose() const { return tcp_pose; }
    double speedFraction() const { return shown.speed_fraction; }
    QList<bool> digitalInputs() const { return digital_inputs; }
    QList<bool> digitalOutputs() const { return digital_outputs; }
    bool stale() const { return shown.stale; }
    QString lastError() const { return last_error; }
    double displayRate() const;
    void setDisplayRate(double hz);
    int requestTimeout() const;
    void setRequestTimeout(int timeout_ms);
    int ioPerBank() const { return kIoPerBank; }

Q_SIGNALS:
    void stateChanged();
    void hostChanged();
    void robotNamesChanged();
    void robotIndexChanged();
    void robotModeChanged();
    void safetyModeChanged();
    void operationalModeChanged();
    void runtimeStateChanged();
    void programLineChanged();
    void jointPositionsChanged();
    void tcpPoseChanged();
    void speedFractionChanged();
    void digitalInputsChanged();
    void digitalOutputsChanged();
    void staleChanged();
    void lastErrorChanged();
    void displayRateChanged();
    void requestTimeoutChanged();
    /// A robot message with its translated text (level, code, source as the controller sent them).
    void messageReceived(int level, int code, const QString &source, const QString &text);
    /// The controller reported an error of the running program, at line (0 when it named none).
    void scriptError(int line, const QString &text);

private:
    struct Login {
        QString host;
        int port = 0;
        QString user;
        QString password;
    };

    void connectSession();
    void updateConnection();
    void updateValues();
    QuickCommand *follow(RobotCommand *command);

    std::unique_ptr<RobotSession> robot_session;
    Login login;
    State current_state = Disconnected;
    QString current_host;
    QStringList robot_names;
    int robot_index = -1;
    QString last_error;
    RobotSnapshot shown;
    QList<double> joint_positions;
    QList<double> tcp_pose;
    QList<bool> digital_inputs;
    QList<bool> digital_outputs;
};

}  // namespace temla::korvu_sdk::quick
