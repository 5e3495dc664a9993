/*
 * Builds the texts and robot messages a program emits: capText bounds a text to kMaxMessageText
 * bytes, makeMessage stamps a message with the wall clock and caps its source and every argument,
 * and scriptText caps, escapes and quotes a text for script notifications.
 */
#include "program_messages.h"

#include <chrono>

namespace temla::korvu_sim::program
{

std::string capText(std::string text)
{
    if (text.size() > kMaxMessageText) {
        const std::string marker = kCutMarker;
        // Room is left for the marker, so the result never exceeds the bound: 1024 - 8 gives 1016
        // bytes of text followed by the 8-byte "...[cut]".
        std::size_t cut = kMaxMessageText - marker.size();
        // Not inside a UTF-8 sequence: the cut text stays as valid as it was.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        text.resize(cut);
        text += marker;
    }
    return text;
}

common_interface::RobotMsg makeMessage(int code, int level, std::string source, std::vector<std::string> args)
{
    common_interface::RobotMsg message;
    message.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    message.code = code;
    message.level = level;
    message.source = capText(std::move(source));
    for (auto &arg : args) {
        arg = capText(std::move(arg));
    }
    message.args = std::move(args);
    return message;
}

std::string scriptErrorSource(const std::string &robot, int line)
{
    return robot + ":" + std::to_string(line);
}

bool endsBatch(const common_interface::RobotMsg &message)
{
    // scriptErrorSource joins robot and line with ':', which is what this test looks for.
    return message.source.find(':') != std::string::npos;
}

std::string scriptText(const std::string &text)
{
    std::string escaped = "\"";
    // The text is capped before escaping, so the quoted result can exceed kMaxMessageText: each
    // escaped character adds one byte, and the quotes add two.
    for (char c : capText(text)) {
        switch (c) {
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            default:
                escaped += c;
        }
    }
    return escaped + "\"";
}

}  // namespace temla::korvu_sim::program
