/*
 * Turns monitor data into human-readable text. describeSignal maps a proxy signal's name and JSON
 * arguments to an optional TextLine with a display level. It tries its own cases first, then the
 * popup, program and connection groups in turn. statusBlock and stateLine render a StateSnapshot
 * as a multi-line block or as one line. Levels 0 to 4 have names and ANSI colours, and any other
 * level has neither. Values are converted for display: radians to degrees, metres to millimetres
 * and fractions to percent.
 */
#include "terminal_format.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "robot_proxy/mode_names.h"

namespace monitor
{
namespace
{

using json = nlohmann::ordered_json;
constexpr double kPi = 3.14159265358979323846;

// Strings are shown without quotes; other JSON values are dumped, for example 3 as "3" and true as
// "true".
std::string text(const json &value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The part after "RobotModeType." and the like: the block has little room.
std::string shortName(const std::string &full)
{
    // Cuts at the first dot, so "RobotModeType.Running" becomes "Running"; a name without a dot is
    // kept whole.
    const auto dot = full.find('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

// The text of an enumeration value from its table without the prefix, or its number when unknown.
template <typename Mode, std::size_t N>
std::string shortText(const std::string_view (&texts)[N], Mode mode)
{
    // The mode's integer value indexes the table; a value past the end, for example 9 in a table
    // of 6, is printed as "9".
    const auto value = static_cast<std::size_t>(mode);
    return value < N ? shortName(std::string(texts[value])) : std::to_string(static_cast<int>(mode));
}

std::string fixed(double value, int decimals, int width)
{
    char buffer[64];
    // Pads on the left to width, and width 0 means no padding: fixed(1.5, 2, 8) gives "    1.50".
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

std::string jointsInDegrees(const std::vector<double> &q)
{
    std::string out;
    for (double radians : q) {
        // Each joint takes an eight-character column with two decimals, so 1.5708 rad shows as "
        // 90.00".
        out += fixed(radians * 180.0 / kPi, 2, 8);
    }
    // With no joints, the same "  -" placeholder as tcpText is used.
    return out.empty() ? "  -" : out;
}

// Position in millimetres, orientation in degrees.
std::string tcpText(const std::vector<double> &pose)
{
    // Fewer than six values shows a dash; any values past the sixth are ignored.
    if (pose.size() < 6) {
        return "  -";
    }
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
        // x, y and z are in metres; 0.25 becomes "   250.0" in millimetres.
        out += fixed(pose[i] * 1000.0, 1, 8);
    }
    out += " mm";
    for (std::size_t i = 3; i < 6; ++i) {
        out += fixed(pose[i] * 180.0 / kPi, 2, 8);
    }
    return out + " deg";
}

std::string bitText(const std::vector<bool> &bits)
{
    std::string out;
    for (bool bit : bits) {
        // Bits appear in list order, lowest first: [true, false, true] gives "101".
        out += bit ? '1' : '0';
    }
    return out.empty() ? "-" : out;
}

std::string analogText(const std::vector<double> &values)
{
    std::string out;
    for (double v : values) {
        // Values are separated by single spaces without padding: [1.5, 0.25] gives "1.50 0.25".
        out += (out.empty() ? "" : " ") + fixed(v, 2, 0);
    }
    return out.empty() ? "-" : out;
}

std::string ioText(const IoSummary &io)
{
    return "DI " + bitText(io.standard_digital_inputs) + "  DO " + bitText(io.standard_digital_outputs) +
           "  CI " + bitText(io.configurable_digital_inputs) + "  CO " +
           bitText(io.configurable_digital_outputs) + "  TI " + bitText(io.tool_digital_inputs) + "  TO " +
           bitText(io.tool_digital_outputs) + "  AI " + analogText(io.standard_analog_inputs) + "  AO " +
           analogText(io.standard_analog_outputs);
}

std::string connectionText(const StateSnapshot &state)
{
    // An empty state name means no state was read yet and shows as "not opened".
    std::string text = state.session_state.empty() ? "not opened" : state.session_state;
    return state.stale ? text + " (values stale)" : text;
}

std::string modesText(const StateSnapshot &state)
{
    // Robot and safety modes go through the library's toString; the operational mode uses its
    // table, so unknown values show as numbers.
    return "robot " + shortName(temla::common_interface::toString(state.robot_mode)) + "  safety " +
           shortName(temla::common_interface::toString(state.safety_mode)) + "  operational " +
           shortText(temla::common_interface::kOperationalModeTexts, state.operational_mode);
}

std::string programText(const StateSnapshot &state)
{
    return shortText(temla::common_interface::kRuntimeStateTexts, state.runtime_state) + "  task " +
           std::to_string(state.thread_id) + "  line " + std::to_string(state.line_number);
}

std::string robotText(const StateSnapshot &state)
{
    // A negative index means no robot has been selected.
    if (state.robot_index < 0) {
        return "none selected";
    }
    return std::to_string(state.robot_index) + " " + state.robot_name + " (" + state.robot_type + ")";
}

std::optional<TextLine> describePopup(const char *name, const json &args)
{
    const std::string kind = name;
    if (kind == "popup") {
        // The level is read from argument 1 as an integer, and the text is built from arguments 2
        // and 3.
        return TextLine{args[1].get<int>(), "POPUP " + text(args[2]) + ": " + text(args[3])};
    }
    if (kind == "popupAxisError") {
        return TextLine{args[1].get<int>(),
                        "POPUP " + text(args[2]) + " axis " + text(args[5]) + ": " + text(args[3])};
    }
    if (kind == "popupDismiss") {
        // Dismissals carry no level, so they get neither a tag nor a colour.
        return TextLine{kNoLevel, "popup dismissed: " + text(args[0])};
    }
    if (kind == "popupDismissById") {
        return TextLine{kNoLevel, "popup dismissed: id " + text(args[0])};
    }
    if (kind == "systemHalt") {
        // A system halt is always shown at level 3 (fatal).
        return TextLine{3, "SYSTEM HALT " + text(args[0])};
    }
    return std::nullopt;
}

std::optional<TextLine> describeProgram(const char *name, const json &args)
{
    const std::string kind = name;
    if (kind == "scriptError") {
        // With two arguments, the first one is a line number; otherwise only the first argument is
        // shown.
        if (args.size() == 2) {
            return TextLine{2, "script error at line " + text(args[0]) + ": " + text(args[1])};
        }
        return TextLine{2, "script error: " + text(args[0])};
    }
    if (kind == "scriptError2") {
        return TextLine{2, "script error: " + text(args[0]) + " " + text(args[1])};
    }
    if (kind == "programLoaded") {
        return TextLine{kNoLevel, "program loaded: " + text(args[1])};
    }
    if (kind == "taskDeleted") {
        return TextLine{kNoLevel, "task " + text(args[0]) + " ended"};
    }
    return std::nullopt;
}

std::optional<TextLine> describeConnection(const char *name, const json &args)
{
    const std::string kind = name;
    if (kind == "connected") {
        return TextLine{kNoLevel, "connected to " + text(args[0]) + " base port " + text(args[1])};
    }
    if (kind == "disconnected") {
        return TextLine{kNoLevel, "disconnected"};
    }
    if (kind == "logined") {
        // Argument 0 is a bool that chooses between logged in and logged out.
        return TextLine{kNoLevel, args[0].get<bool>() ? "logged in" : "logged out"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<TextLine> describeSignal(const char *name, const json &args)
{
    const std::string kind = name;
    // The variant carrying the text; the record variant repeats the same message.
    if (kind == "robotMessageRecieved") {
        // Only the five-argument form yields a line, with the level from argument 2 and the text
        // from arguments 1 and 4; other forms are skipped so a message is not shown twice.
        if (args.size() == 5) {
            return TextLine{args[2].get<int>(), text(args[1]) + ": " + text(args[4])};
        }
        return std::nullopt;
    }
    if (kind == "robotCollisionOccurred") {
        return TextLine{2, "collision on robot " + text(args[0]) + ", joint " + text(args[1])};
    }
    if (kind == "jointMovedDuringPoweroff") {
        return TextLine{1, "robot " + text(args[0]) + " moved while powered off"};
    }
    // Each group returns nothing for names it does not handle; the first line produced wins.
    for (auto describe : {describePopup, describeProgram, describeConnection}) {
        if (auto line = describe(name, args)) {
            return line;
        }
    }
    // Unknown signals produce no line, and the terminal output then prints nothing for them.
    return std::nullopt;
}

// Any other level yields an empty name, and the timestamped line then has no level tag.
std::string levelName(int display_level)
{
    switch (display_level) {
        case 0:
            return "debug";
        case 1:
            return "warning";
        case 2:
            return "error";
        case 3:
            return "fatal";
        case 4:
            return "info";
        default:
            return "";
    }
}

// ANSI codes: dim, yellow, red, bold red and cyan. An empty result means no colour and no reset
// afterwards.
std::string levelColour(int display_level)
{
    switch (display_level) {
        case 0:
            return "\033[2m";
        case 1:
            return "\033[33m";
        case 2:
            return "\033[31m";
        case 3:
            return "\033[1;31m";
        case 4:
            return "\033[36m";
        default:
            return "";
    }
}

// Eight lines; the terminal output records this count to move the cursor back up when it erases
// the block.
std::vector<std::string> statusBlock(const StateSnapshot &state, double t)
{
    return {
        "---- robot-proxy-monitor  " + connectionText(state) + "  t " + fixed(t, 1, 0) + " s",
        "robot    " + robotText(state),
        "modes    " + modesText(state),
        "program  " + programText(state),
        "joints  " + jointsInDegrees(state.joint_positions) + " deg",
        "TCP     " + tcpText(state.tcp_pose),
        "speed    " + fixed(state.speed_fraction * 100.0, 0, 0) + " %",
        "I/O      " + ioText(state.io),
    };
}

// The same parts as the block, joined by semicolons for output that is not redrawn in place.
std::string stateLine(const StateSnapshot &state, double t)
{
    return fixed(t, 1, 0) + " s state: " + connectionText(state) + "; robot " + robotText(state) + "; " +
           modesText(state) + "; program " + programText(state) + "; joints" +
           jointsInDegrees(state.joint_positions) + " deg; TCP" + tcpText(state.tcp_pose) + "; speed " +
           fixed(state.speed_fraction * 100.0, 0, 0) + " %; " + ioText(state.io);
}

}  // namespace monitor
