#pragma once

/// @file
/// The controller protocol's facts that both ends use: where each server listens, the methods the
/// three servers share and the realtime and script servers' own, the topic of the robot messages,
/// the event codes, the liveness timing and the servers' error codes. docs/wire-protocol.md
/// describes the protocol in full; the RPC server's methods are in korvu_protocol/methods.h.

namespace temla::korvu_protocol
{

/// Port of each server relative to the controller's base port.
constexpr int kScriptPortOffset = 2;     ///< script server
constexpr int kRpcPortOffset = 4;        ///< RPC server
constexpr int kRealtimePortOffset = 10;  ///< realtime data server

/// Methods common to the three servers.
constexpr const char *kLogin = "login";    ///< log in
constexpr const char *kLogout = "logout";  ///< log out
constexpr const char *kPing = "ping";      ///< liveness probe

/// Realtime server.
constexpr const char *kGetOutputMaps = "getOutputMaps";  ///< list the offered outputs
constexpr const char *kSetTopic = "setTopic";            ///< assign outputs to a channel
constexpr const char *kFrameNotification = "frame";      ///< one frame of a channel
constexpr int kMaxChannels = 16;                         ///< channels per connection
constexpr double kMaxFrequency = 1000.0;                 ///< highest frame rate, Hz
/// One frame per 1000 s; lower rates would overflow the servers' clocks.
constexpr double kMinFrequency = 0.001;
/// The realtime output that carries the robot messages (a list of RobotMsg).
constexpr const char *kRobotMessageTopic = "R1_message";

/// Script server.
constexpr const char *kSendString = "sendString";                      ///< run a script
constexpr const char *kScriptErrorNotification = "scriptError";        ///< a script error
constexpr const char *kScriptError2Notification = "scriptError2";      ///< a script error in two parts
constexpr const char *kVariableUpdateNotification = "variableUpdate";  ///< a script variable changed

/// Event codes passed to a client's EventHandler.
/// The connection was lost (peer closed, network error, or the peer sent invalid protocol).
/// Not raised by a deliberate disconnect().
constexpr int kEventConnectionLost = 1;

/// Liveness of a connection: after kPingIntervalMs without any message from the server the client
/// sends a `ping` request; once kLivenessTimeoutMs pass without any message the connection is
/// closed as lost (event 1). A client checks every quarter of the ping interval, so a silent server
/// is reported within kLivenessTimeoutMs + kPingIntervalMs / 4 of its last message.
constexpr int kPingIntervalMs = 1000;
constexpr int kLivenessTimeoutMs = 3 * kPingIntervalMs;  ///< silence that closes a connection as lost

/// Error codes of JSON-RPC error objects sent by the servers.
constexpr int kErrParse = -32700;           ///< the message could not be parsed
constexpr int kErrInvalidRequest = -32600;  ///< not a valid request
constexpr int kErrMethodNotFound = -32601;  ///< no such method
constexpr int kErrInvalidParams = -32602;   ///< wrong parameters
constexpr int kErrInternal = -32603;        ///< the server failed
constexpr int kErrNotLoggedIn = -102;       ///< the client raises the same code for a request before login
constexpr int kErrLoginRejected = -201;     ///< wrong user name or password
constexpr int kErrUnknownRobot = -202;      ///< no robot of that name
constexpr int kErrUnknownOutput = -203;     ///< an output name not offered
constexpr int kErrNoFreeChannel = -204;     ///< no channel is free
constexpr int kErrScriptRejected = -205;    ///< the script was refused

/// Results of the runtime machine's program commands (start, pause, resume, step, stop) besides 0.
constexpr int kProgramNotAllowed = -1;  ///< the runtime state does not allow it now
constexpr int kNoProgram = -2;          ///< no program is loaded

}  // namespace temla::korvu_protocol
