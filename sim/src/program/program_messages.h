#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "korvu_protocol/message_codes.h"
#include "korvu_protocol/protocol.h"
#include "korvu_protocol/types.h"

namespace temla::korvu_sim::program
{

// Robot message codes a program produces (texts in the library's catalogue).
using korvu_protocol::MessageCode;
inline constexpr int kPopupCode = korvu_protocol::code(MessageCode::Popup);
inline constexpr int kGeneralCode = korvu_protocol::code(MessageCode::General);
inline constexpr int kRuntimeContextCode = korvu_protocol::code(MessageCode::RuntimeContext);
inline constexpr int kInterpContextCode = korvu_protocol::code(MessageCode::InterpreterContext);
inline constexpr int kProgramLoadedCode = korvu_protocol::code(MessageCode::ProgramLoaded);
inline constexpr int kTaskDeletedCode = korvu_protocol::code(MessageCode::TaskDeleted);

using korvu_protocol::kLevelError;
using korvu_protocol::kLevelInfo;
using korvu_protocol::kLevelWarning;

// Script-server notification methods.
inline constexpr const char *kScriptErrorMethod = korvu_protocol::kScriptErrorNotification;
inline constexpr const char *kVariableUpdateMethod = korvu_protocol::kVariableUpdateNotification;

// Bytes of one text a program puts into a message (an argument of a robot message, a script
// error); a longer text is cut and ends with kCutMarker, the whole within the bound.
inline constexpr std::size_t kMaxMessageText = 1024;
inline constexpr const char *kCutMarker = "...[cut]";

// The text within kMaxMessageText.
std::string capText(std::string text);

// A robot message stamped with the wall clock in milliseconds, its texts capped.
common_interface::RobotMsg makeMessage(int code, int level, std::string source,
                                       std::vector<std::string> args);

// Source of a script error: the robot name and the line, "robot1:12".
std::string scriptErrorSource(const std::string &robot, int line);

// A client stops reading a message batch at a script error (a source holding ":"), so such a
// message must be the last of its frame.
bool endsBatch(const common_interface::RobotMsg &message);

// The script server's text form: line feed, tab and backslash as backslash sequences, the whole
// in double quotes; the text is capped first.
std::string scriptText(const std::string &text);

}  // namespace temla::korvu_sim::program
