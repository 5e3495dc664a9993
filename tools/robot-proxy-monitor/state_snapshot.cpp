/*
 * Builds the monitor's StateSnapshot from a RobotSession and turns it into JSON. The session's
 * snapshot supplies the modes, program line, joints, TCP pose, speed and the digital I/O words.
 * The proxy below the session supplies the connection and login flags and the robot index. The
 * proxy's real-time cache adds the robot type, task id, I/O counts and analog values. The digital
 * words are split into per-bank bit lists sized by the robot's counts, with analog lists capped
 * the same way, and toJson writes the fields in a fixed key order with enumerations as integers.
 */
#include "state_snapshot.h"

#include <algorithm>

#include <QMetaEnum>

#include "robot_proxy/realtime_robot_state.h"
#include "robot_proxy/robot_proxy.h"
#include "robot_proxy/robot_session.h"

namespace monitor
{
namespace
{

using temla::korvu_sdk::RealtimeRobotState;

// The status shows at most this many bits of one digital word.
constexpr int kMaxShownBits = 16;
// The most analog channels listed per direction.
constexpr int kMaxShownAnalog = 4;

using temla::korvu_sdk::IoBank;
using temla::korvu_sdk::RobotSnapshot;

// Bit i is (word >> i) & 1, lowest bit first: a count of 3 with word 0b101 gives [true, false,
// true]. A count of zero or less gives an empty list, and the cap at 16 keeps the shift well below
// 64.
std::vector<bool> bits(int count, std::uint64_t word)
{
    std::vector<bool> values;
    for (int i = 0; i < std::min(count, kMaxShownBits); ++i) {
        values.push_back(((word >> i) & 1U) != 0);
    }
    return values;
}

// The bank's enumerator value is used directly as the index into the word array.
std::uint64_t word(const temla::korvu_sdk::IoWords &words, IoBank bank)
{
    return words[static_cast<std::size_t>(bank)];
}

// Calls the getter for channels 0 up to min(count, 4) − 1, so a count of 8 yields channels 0 to 3
// and a count of 0 yields nothing.
template <typename Getter>
std::vector<double> analog(int count, Getter getter)
{
    std::vector<double> values;
    for (int i = 0; i < std::min(count, kMaxShownAnalog); ++i) {
        values.push_back(getter(i));
    }
    return values;
}

// The digital bits from the snapshot's words, as many as the robot has.
IoSummary readIo(RealtimeRobotState &s, const RobotSnapshot &snapshot)
{
    const auto &in = snapshot.digital_inputs;
    const auto &out = snapshot.digital_outputs;
    IoSummary io;
    io.standard_digital_inputs = bits(s.getStandardDigitalInputNum(), word(in, IoBank::Standard));
    io.standard_digital_outputs = bits(s.getStandardDigitalOutputNum(), word(out, IoBank::Standard));
    io.configurable_digital_inputs = bits(s.getConfigurableDigitalInputNum(), word(in, IoBank::Configurable));
    io.configurable_digital_outputs =
        bits(s.getConfigurableDigitalOutputNum(), word(out, IoBank::Configurable));
    io.tool_digital_inputs = bits(s.getToolDigitalInputNum(), word(in, IoBank::Tool));
    io.tool_digital_outputs = bits(s.getToolDigitalOutputNum(), word(out, IoBank::Tool));
    io.standard_analog_inputs =
        analog(s.getStandardAnalogInputNum(), [&](int i) { return s.getStandardAnalogInput(i); });
    io.standard_analog_outputs =
        analog(s.getStandardAnalogOutputNum(), [&](int i) { return s.getStandardAnalogOutput(i); });
    return io;
}

nlohmann::ordered_json toJson(const IoSummary &io)
{
    return {{"standard_digital_inputs", io.standard_digital_inputs},
            {"standard_digital_outputs", io.standard_digital_outputs},
            {"configurable_digital_inputs", io.configurable_digital_inputs},
            {"configurable_digital_outputs", io.configurable_digital_outputs},
            {"tool_digital_inputs", io.tool_digital_inputs},
            {"tool_digital_outputs", io.tool_digital_outputs},
            {"standard_analog_inputs", io.standard_analog_inputs},
            {"standard_analog_outputs", io.standard_analog_outputs}};
}

}  // namespace

StateSnapshot readSnapshot(const temla::korvu_sdk::RobotSession &session)
{
    using State = temla::korvu_sdk::RobotSession::ConnectionState;
    // The snapshot is copied once, so all the fields taken from it belong to the same frame.
    const RobotSnapshot snapshot = session.snapshot();
    auto &proxy = *session.proxy();
    StateSnapshot state;
    // The state is written by its enumerator name through Qt's meta-object, not as a number.
    state.session_state = QMetaEnum::fromType<State>().valueToKey(static_cast<int>(session.state()));
    state.stale = snapshot.stale;
    state.connected = proxy.hasConnected();
    state.logged_in = proxy.hasLogined();
    // Stays negative when no robot is selected; robotText then prints "none selected".
    state.robot_index = proxy.getRobotIndex();
    state.robot_name = session.robotName().toStdString();
    state.robot_mode = snapshot.robot_mode;
    state.safety_mode = snapshot.safety_mode;
    state.operational_mode = snapshot.operational_mode;
    state.runtime_state = snapshot.runtime_state;
    state.line_number = snapshot.program_line;
    state.joint_positions = snapshot.joint_positions;
    state.tcp_pose = snapshot.tcp_pose;
    state.speed_fraction = snapshot.speed_fraction;
    // Type, task id, I/O counts and analog values are not in the snapshot and come from this
    // cache.
    auto cache = proxy.getRealTimeState();
    state.robot_type = cache->getRobotType();
    state.thread_id = cache->getThreadID();
    state.io = readIo(*cache, snapshot);
    return state;
}

nlohmann::ordered_json toJson(const StateSnapshot &state)
{
    // Casts each mode enumeration to int, so the JSON carries numbers instead of names.
    auto number = [](auto value) { return static_cast<int>(value); };
    // Keys follow the getter names, which is why logged_in is written as "logined".
    return {{"session", state.session_state},
            {"stale", state.stale},
            {"connected", state.connected},
            {"logined", state.logged_in},
            {"robot_index", state.robot_index},
            {"robot_name", state.robot_name},
            {"robot_type", state.robot_type},
            {"robot_mode", number(state.robot_mode)},
            {"safety_mode", number(state.safety_mode)},
            {"operational_mode", number(state.operational_mode)},
            {"runtime_state", number(state.runtime_state)},
            {"thread_id", state.thread_id},
            {"line_number", state.line_number},
            {"joint_positions", state.joint_positions},
            {"tcp_pose", state.tcp_pose},
            {"speed_fraction", state.speed_fraction},
            {"io", toJson(state.io)}};
}

}  // namespace monitor
