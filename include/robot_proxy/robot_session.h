#pragma once

/// @file
/// RobotSession: the application's layer above RobotProxy. It connects, logs in and selects one robot,
/// reconnects by itself after a loss, hands out one realtime frame's values as a snapshot, reports
/// changes as signals and runs commands that report how they ended.
///
/// Threads. A session lives on the thread that created it (the session thread) and emits every signal
/// there. Its public operations are called on that thread, except snapshot(), which any thread may call.
/// No operation blocks the session thread longer than one RPC bound (requestTimeout()): connecting,
/// logging in and selecting the robot run on a worker thread the session owns, and their results come
/// back to the session thread queued. Destroying the session (or close()) cancels the worker between its
/// steps; the destructor waits only for the step in progress, which the connect and request bounds end.
///
/// States.
///
///     open() ──► Connecting ──► LoggingIn ──► (robot selected, first frame) ──► Ready
///                    │               │                                           │ loss
///                    ▼               ▼                                           ▼
///                 Failed ◄──── (bad address, login refused,  ◄──── attempts ── Reconnecting
///                              no such robot, attempts spent)      (back-off)    │ logged in, same robot
///                                                                                │ selected, first frame
///                                                                                ▼
///                                                                              Ready
///     close() from any state ──► Disconnected
///
/// Connecting retries a controller that does not answer with the reconnect back-off (the controller may
/// still be starting); a refused login, an unusable address or a missing robot end in Failed at once.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "korvu_sdk/types.h"
#include "robot_proxy/export.h"
#include "robot_proxy/metatypes.h"

namespace temla::korvu_sdk
{

class RobotProxy;

namespace detail
{
class SessionCore;
class CommandBook;
}  // namespace detail

/// How a command ended.
enum class CommandOutcome {
    Done,     ///< the realtime stream showed the command's effect
    Refused,  ///< the controller (or the session, when not Ready) did not take it; code and text say why
    Aborted,  ///< a protective or emergency stop, the loss of the connection, or a stop ended it
    TimedOut  ///< the controller did not answer within the request bound, or the effect did not show
              ///< within the command timeout
};

/// The end of a command.
struct CommandResult {
    /// How it ended.
    CommandOutcome outcome = CommandOutcome::Done;
    /// Refused: the controller's result (common_interface::command_result, RuntimeMachine::kNotAllowed
    /// and kNoProgram, the script client's result) or the SDK's error code (error_code::kNotConnected when
    /// the session was not Ready). Aborted: command_result::kSafetyStop or kEmergencyStop for a stop of
    /// the safety system, error_code::kConnectionLost for a loss, 0 for a stop the application asked for.
    /// Done and TimedOut: 0, or error_code::kTimeout when the request itself timed out.
    int code = 0;
    /// Description for the operator; empty for Done.
    QString text;
};

/// Back-off of the reconnection after a loss (and of open() while the controller does not answer). After
/// a loss the first attempt waits first_delay, each further one twice the previous, at most
/// longest_delay; open()'s first attempt runs at once.
struct ReconnectPolicy {
    /// Whether the session reconnects at all; without, a loss ends in Failed.
    bool enabled = true;
    /// Delay before the first attempt.
    std::chrono::milliseconds first_delay{250};
    /// Longest delay between two attempts.
    std::chrono::milliseconds longest_delay{4000};
    /// Attempts of one outage before Failed; 0 tries for ever.
    int max_attempts = 0;
};

/// The banks of digital I/O, the index into RobotSnapshot::digital_inputs and digital_outputs.
enum class IoBank { Standard = 0, Tool = 1, Configurable = 2 };
/// Number of I/O banks.
inline constexpr std::size_t kIoBanks = 3;
/// One 64-bit word per bank, indexed by IoBank; bit b is I/O b (bit 0 the least significant).
using IoWords = std::array<std::uint64_t, kIoBanks>;

/// The selected robot's values of one realtime frame of the state channel, copied under one lock, with
/// the digital I/O of the latest I/O frame.
struct RobotSnapshot {
    std::vector<double> joint_positions;  ///< rad
    /// The joint target of the joint move this session runs; the joint positions when none runs (the
    /// realtime stream carries no joint target).
    std::vector<double> target_joint_positions;
    std::vector<double> joint_speeds;    ///< rad/s
    std::vector<double> joint_currents;  ///< A
    std::vector<double> tcp_pose;        ///< [x, y, z, rx, ry, rz] in the base frame, m and rad
    std::vector<double> tcp_speed;       ///< TCP speed
    std::vector<double> tool_pose;       ///< tool pose
    common_interface::RobotModeType robot_mode = common_interface::RobotModeType::NoController;
    common_interface::SafetyModeType safety_mode = common_interface::SafetyModeType::Undefined;
    common_interface::OperationalModeType operational_mode = common_interface::OperationalModeType::Disabled;
    common_interface::RuntimeState runtime_state = common_interface::RuntimeState::Stopped;
    int program_line = -1;        ///< line of the running program, -1 when none was reported
    double speed_fraction = 0.0;  ///< the operator's speed slider, 0 to 1
    IoWords digital_inputs{};     ///< see IoWords
    IoWords digital_outputs{};    ///< see IoWords
    /// State frames received for this robot since open(); 0 before the first.
    std::uint64_t sequence = 0;
    /// When the frame arrived.
    std::chrono::steady_clock::time_point received{};
    /// True from a loss until the first frame after the recovery, while no frame came for three periods
    /// of the state channel, and before the first frame.
    bool stale = true;
};

/// One command of a session. It emits finished exactly once, never before the call that made it has
/// returned; the session owns it and deletes it later after finished.
class ROBOT_PROXY_EXPORT RobotCommand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)

public:
    ~RobotCommand() override;
    /// The operation that made it: "moveJoint", "powerOn", ...
    QString name() const;
    /// Whether finished was emitted.
    bool isFinished() const;
    /// The result once finished; Done with code 0 before.
    CommandResult result() const;

Q_SIGNALS:
    /// The command ended.
    void finished(temla::korvu_sdk::CommandResult result);

private:
    friend class detail::CommandBook;
    RobotCommand(QString name, QObject *parent);
    // Emits finished and schedules the deletion; false (and nothing) when finished already.
    bool finish(const CommandResult &result);

    QString command_name;
    CommandResult command_result;
    bool done = false;
};

/// The application's session with one robot of a controller; see this file's description.
class ROBOT_PROXY_EXPORT RobotSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnectionState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString lastError READ lastError)
    Q_PROPERTY(QString host READ host)
    Q_PROPERTY(QString robotName READ robotName)
    Q_PROPERTY(double displayRate READ displayRate WRITE setDisplayRate)

public:
    /// Where the session stands.
    enum class ConnectionState {
        Disconnected,  ///< not opened, or closed
        Connecting,    ///< connecting the clients (retrying with back-off while nothing answers)
        LoggingIn,     ///< logging in and selecting the robot, then waiting for its first frame
        Ready,         ///< connected, logged in, the robot selected and its first frame received
        Reconnecting,  ///< lost; reconnecting with back-off
        Failed         ///< nothing more will be tried; lastError() says why
    };
    Q_ENUM(ConnectionState)

    /// The default display rate of snapshotChanged, per second.
    static constexpr double kDefaultDisplayRate = 30.0;

    /// A closed session; registers its signal types with Qt's meta-type system.
    explicit RobotSession(QObject *parent = nullptr);
    /// Closes: pending commands end Aborted, the worker is cancelled and joined (see the description).
    ~RobotSession() override;
    RobotSession(const RobotSession &) = delete;
    RobotSession &operator=(const RobotSession &) = delete;

    /// Connects to the controller at host (base port port), logs in and selects robot index robot
    /// (0-based); the session remembers the robot's name and selects that name after a reconnection.
    /// An open session is closed first.
    void open(const QString &host, int port, const QString &user, const QString &password, int robot);
    /// As open, selecting the robot called robot_name.
    void open(const QString &host, int port, const QString &user, const QString &password,
              const QString &robot_name);
    /// Disconnects without waiting for the network; pending commands end Aborted (code 0). Disconnected
    /// afterwards.
    void close();

    /// Where the session stands.
    ConnectionState state() const;
    /// Why the session failed or last lost its connection; empty when it never did.
    QString lastError() const;
    /// The host given to open().
    QString host() const;
    /// The base port given to open().
    int port() const;
    /// Name of the selected robot; empty until it is known.
    QString robotName() const;

    /// Applies from the next attempt on. Negative delays and attempts count as 0; a longest delay below
    /// the first is the first.
    void setReconnectPolicy(const ReconnectPolicy &policy);
    /// The reconnection back-off.
    ReconnectPolicy reconnectPolicy() const;
    /// The most snapshotChanged signals per second (default kDefaultDisplayRate); values that are not
    /// positive and finite are ignored.
    void setDisplayRate(double hz);
    /// The display rate.
    double displayRate() const;
    /// Bound of every RPC request in milliseconds (the proxy's, 100 until set).
    void setRequestTimeout(int timeout_ms);
    /// The RPC bound.
    int requestTimeout() const;
    /// How long a command may take to show its effect before it ends TimedOut (default 60 s).
    void setCommandTimeout(std::chrono::milliseconds timeout);
    /// The command timeout.
    std::chrono::milliseconds commandTimeout() const;

    /// The selected robot's latest frame; callable from any thread. A default snapshot (stale,
    /// sequence 0) before the first frame.
    RobotSnapshot snapshot() const;

    /// The lower layer, for what the session does not offer. The session relies on its connection,
    /// login and selection: do not connect, disconnect, log in or select through it.
    RobotProxy *proxy() const;

    /// @name Commands
    /// Each returns a command owned by the session that emits finished exactly once. A command made
    /// while the session is not Ready ends Refused with error_code::kNotConnected.
    /// @{

    /// Done when the robot mode is Idle (powered, brakes held).
    RobotCommand *powerOn();
    /// Done when the robot mode is PowerOff.
    RobotCommand *powerOff();
    /// Done when the robot mode is Running.
    RobotCommand *releaseBrakes();
    /// Done when the safety mode is Normal.
    RobotCommand *unlockProtectiveStop();
    /// Done when the stream shows the fraction (0 to 1).
    RobotCommand *setSpeedFraction(double fraction);
    /// Done when the arm stands still at target (joints, rad).
    RobotCommand *moveJoint(const std::vector<double> &target, double speed, double acceleration);
    /// Done when the arm stands still with the TCP at target ([x, y, z, rx, ry, rz]).
    RobotCommand *moveLine(const std::vector<double> &target, double speed, double acceleration);
    /// Stops any motion; running moves and jogs end Aborted. Done when the arm stands still.
    RobotCommand *stopMotion();
    /// Jogs the joints at speeds (rad/s) while held: the session renews the command until stopJog(). A
    /// new jog replaces a held one, which ends Done. Done when the arm stands still after stopJog();
    /// Aborted by a stop of the safety system, stopMotion() or a loss.
    RobotCommand *jogJoint(const std::vector<double> &speeds, double acceleration);
    /// As jogJoint, for the TCP's twist [vx, vy, vz, wx, wy, wz] in the base frame.
    RobotCommand *jogLine(const std::vector<double> &twist, double acceleration);
    /// Ends the held jog (nothing when none is held).
    void stopJog();
    /// Done when the I/O stream shows the output's value.
    RobotCommand *setDigitalOutput(temla::korvu_sdk::IoBank bank, int index, bool value);
    /// Sends the program text on the script channel, which loads and starts it. Done when its task ends
    /// (the runtime is Stopped again after it ran); Aborted when stopProgram() or a loss ends it.
    RobotCommand *runProgram(const QString &text);
    /// Done when the runtime is Paused.
    RobotCommand *pauseProgram();
    /// Done when the runtime is Running.
    RobotCommand *resumeProgram();
    /// Done when the runtime is Stopped.
    RobotCommand *stopProgram();
    /// @}

Q_SIGNALS:
    /// The connection state changed (once per change; one Reconnecting per outage).
    void stateChanged(temla::korvu_sdk::RobotSession::ConnectionState state);
    /// New values are in snapshot(): at most displayRate() times per second, and only when a value other
    /// than sequence and received changed (stale included).
    void snapshotChanged();
    /// The selected robot's robot mode changed.
    void robotModeChanged(temla::common_interface::RobotModeType mode);
    /// The selected robot's safety mode changed.
    void safetyModeChanged(temla::common_interface::SafetyModeType mode);
    /// The selected robot's operational mode changed.
    void operationalModeChanged(temla::common_interface::OperationalModeType mode);
    /// The script runtime changed state.
    void runtimeStateChanged(temla::common_interface::RuntimeState state);
    /// The running program reached another line.
    void programLineChanged(int line);
    /// Digital inputs of bank changed: bits is the bank's word, changed the bits that differ.
    void digitalInputsChanged(temla::korvu_sdk::IoBank bank, quint64 bits, quint64 changed);
    /// As digitalInputsChanged, for the outputs.
    void digitalOutputsChanged(temla::korvu_sdk::IoBank bank, quint64 bits, quint64 changed);
    /// The speed fraction changed.
    void speedFractionChanged(double fraction);
    /// A robot message of the selected robot (or of the controller), with its filled text.
    void messageReceived(int level, int code, QString source, QString text);
    /// A message for the operator to see until popupDismissed(id).
    void popupRaised(int id, int level, QString title, QString text);
    /// Popup id is to be closed.
    void popupDismissed(int id);

private:
    std::unique_ptr<detail::SessionCore> core;
};

}  // namespace temla::korvu_sdk

Q_DECLARE_METATYPE(temla::korvu_sdk::CommandResult)
Q_DECLARE_METATYPE(temla::korvu_sdk::RobotSnapshot)
Q_DECLARE_METATYPE(temla::korvu_sdk::IoBank)
