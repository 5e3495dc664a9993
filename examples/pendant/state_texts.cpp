/*
 * Gives the display texts and colours for robot, safety, operational and runtime modes and for
 * message levels. Mode names come from the library's toString or text tables, with everything up
 * to the first dot removed. Colours group the modes into green for running or normal, amber for
 * transitional states, red for errors and grey for the rest.
 */
#include "state_texts.h"

#include <string>

#include "robot_proxy/mode_names.h"

namespace pendant
{
namespace
{

using temla::common_interface::RobotModeType;
using temla::common_interface::SafetyModeType;

QString afterPrefix(const std::string &text)
{
    // Keeps the part after the first dot, e.g. "Mode.Running" gives "Running"; text with no dot is
    // returned whole.
    const auto dot = text.find('.');
    return QString::fromStdString(dot == std::string::npos ? text : text.substr(dot + 1));
}

// The text of an enumeration value from its table without the prefix, or its number when unknown.
template <typename Mode, std::size_t N>
QString tableText(const std::string_view (&texts)[N], Mode mode)
{
    // A negative value turns into a very large size_t here, so it also falls back to the number.
    const auto value = static_cast<std::size_t>(mode);
    // A value past the table's end shows as its number, e.g. 7 in a 5-entry table gives "7".
    return value < N ? afterPrefix(std::string(texts[value])) : QString::number(static_cast<int>(mode));
}

const QColor kGreen(0x5c, 0xb8, 0x5c);
const QColor kAmber(0xf0, 0xad, 0x4e);
const QColor kRed(0xd9, 0x53, 0x4f);
const QColor kGrey(0xb0, 0xb0, 0xb0);

}  // namespace

QString robotModeText(RobotModeType mode)
{
    return afterPrefix(temla::common_interface::toString(mode));
}

QString safetyModeText(SafetyModeType mode)
{
    return afterPrefix(temla::common_interface::toString(mode));
}

QString operationalModeText(temla::common_interface::OperationalModeType mode)
{
    return tableText(temla::common_interface::kOperationalModeTexts, mode);
}

QString runtimeStateText(temla::common_interface::RuntimeState state)
{
    return tableText(temla::common_interface::kRuntimeStateTexts, state);
}

QColor robotModeColour(RobotModeType mode)
{
    // Any robot mode not listed, PowerOff among them, is grey.
    switch (mode) {
        case RobotModeType::Running:
            return kGreen;
        case RobotModeType::PowerOn:
        case RobotModeType::Idle:
        case RobotModeType::BrakeReleasing:
        case RobotModeType::Booting:
        case RobotModeType::PowerOffing:
            return kAmber;
        case RobotModeType::Error:
            return kRed;
        default:
            return kGrey;
    }
}

QColor safetyModeColour(SafetyModeType mode)
{
    // Unlike robot modes, any safety mode not listed, e.g. ProtectiveStop, falls to red.
    switch (mode) {
        case SafetyModeType::Normal:
            return kGreen;
        case SafetyModeType::ReducedMode:
        case SafetyModeType::Recovery:
            return kAmber;
        case SafetyModeType::Undefined:
            return kGrey;
        default:
            return kRed;
    }
}

QString levelText(int display_level)
{
    // Only levels 0 to 3 have their own names; any other level reads "info".
    switch (display_level) {
        case 0:
            return "debug";
        case 1:
            return "warning";
        case 2:
            return "error";
        case 3:
            return "fatal";
        default:
            return "info";
    }
}

QColor levelColour(int display_level)
{
    // Level 0 is grey, 1 dark yellow, 2 and 3 red, and any other level black.
    switch (display_level) {
        case 1:
            return QColor(0x8a, 0x6d, 0x00);
        case 2:
        case 3:
            return QColor(0xb0, 0x20, 0x20);
        case 0:
            return Qt::gray;
        default:
            return Qt::black;
    }
}

}  // namespace pendant
