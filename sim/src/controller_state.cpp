/*
 * Builds the simulated controller state and answers reads on it. makeControllerState turns robot
 * models into runtimes at their home positions, with default modbus, gripper, register and
 * fieldbus tables. registerValue resolves a name against the explicit registers and then by
 * parsing it against the pn_slots or eip_tables grammar. Two static tables map output names to
 * value types and readers: outputMaps lists them with a "R<k>_" prefix per robot, and topicReader
 * resolves a name once into a closure that reads the live state on every frame. advance moves the
 * clock and then each robot through a RobotController.
 */
#include "controller_state.h"

#include <cmath>
#include <functional>

#include "korvu_protocol/fieldbus.h"
#include "motion.h"
#include "robot_controller.h"

namespace temla::korvu_sim
{
namespace
{

using common_interface::JointStateType;
using common_interface::RobotModeType;
using common_interface::SafetyModeType;
using Type = korvu_protocol::ValueType;
using Value = korvu_protocol::Value;

namespace fieldbus = korvu_protocol::fieldbus;

// Reads a plain decimal number (no sign, no leading zeros) at pos and moves pos past it.
std::optional<long> readNumber(const std::string &text, size_t &pos)
{
    // At most nine digits are read, so the value stays below 10^9 and fits a long. For
    // "1234567890" it reads 123456789 and leaves pos at the final '0' for the caller's next check
    // to reject.
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9) {
        ++pos;
    }
    // No digit at pos fails, and so does a leading zero followed by more digits: "0" reads 0, "07"
    // fails. pos has already moved past the digits when this fails.
    if (pos == start || (text[start] == '0' && pos - start > 1)) {
        return std::nullopt;
    }
    return std::stol(text.substr(start, pos - start));
}

bool consume(const std::string &text, size_t &pos, const std::string &literal)
{
    // At pos == text.size() the compared part is empty, so any nonempty literal fails here instead
    // of throwing.
    if (text.compare(pos, literal.size(), literal) != 0) {
        return false;
    }
    pos += literal.size();
    return true;
}

std::optional<std::int64_t> tableEntry(const std::vector<std::vector<std::uint8_t>> &table, long row,
                                       long index)
{
    // Row and index are checked separately because rows may differ in length; either out of range
    // gives nullopt. Entries are bytes, so values are 0 to 255.
    if (row < 0 || static_cast<size_t>(row) >= table.size()) {
        return std::nullopt;
    }
    const auto &entries = table[static_cast<size_t>(row)];
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
        return std::nullopt;
    }
    return entries[static_cast<size_t>(index)];
}

std::optional<std::int64_t> pnRegister(const ControllerState &state, const std::string &name)
{
    size_t pos = 0;
    // Grammar: the prefix, then either the slots-ready or slot-number name, or a slot part, a slot
    // number from 1, and then either the slot-size suffix or an entry part and an index from 0
    // that ends the name.
    if (!consume(name, pos, fieldbus::kPnPrefix)) {
        return std::nullopt;
    }
    std::string rest = name.substr(pos);
    // Slots-ready reads 1 whatever the tables hold.
    if (rest == fieldbus::kPnSlotsReady) {
        return 1;
    }
    if (rest == fieldbus::kPnSlotNumber) {
        return static_cast<std::int64_t>(state.pn_slots.size());
    }
    // rest is only a copy used for the two whole-name tests; pos still points just past the
    // prefix, so parsing continues on the full name.
    if (!consume(name, pos, fieldbus::kPnSlot)) {
        return std::nullopt;
    }
    auto slot = readNumber(name, pos);
    // Slot numbers in names start at 1: slot 1 is pn_slots[0]. Slot 0, or a number above the slot
    // count, fails.
    if (!slot || *slot < 1 || static_cast<size_t>(*slot) > state.pn_slots.size()) {
        return std::nullopt;
    }
    // Comparing to npos takes the whole rest of the name, so the size suffix must end it exactly;
    // anything longer falls through to the entry parse.
    if (name.compare(pos, std::string::npos, fieldbus::kPnSlotSize) == 0) {
        return static_cast<std::int64_t>(state.pn_slots[static_cast<size_t>(*slot - 1)].size());
    }
    if (!consume(name, pos, fieldbus::kPnSlotEntry)) {
        return std::nullopt;
    }
    auto index = readNumber(name, pos);
    // The index must end the name, and tableEntry then checks it against that slot's length. With
    // the default slots, slot 2 entry 3 reads 1*16 + 3 = 19.
    if (!index || pos != name.size()) {
        return std::nullopt;
    }
    return tableEntry(state.pn_slots, *slot - 1, *index);
}

std::optional<std::int64_t> eipRegister(const ControllerState &state, const std::string &name)
{
    size_t pos = 0;
    // The name is the register built for the transfer-type key, followed directly by a row number,
    // the entry part and an index. Unlike slots, rows here are numbered from 0.
    if (!consume(name, pos, fieldbus::eipRegister(fieldbus::kEipTransferType))) {
        return std::nullopt;
    }
    auto type = readNumber(name, pos);
    if (!type || !consume(name, pos, fieldbus::kEipEntry)) {
        return std::nullopt;
    }
    auto index = readNumber(name, pos);
    if (!index || pos != name.size()) {
        return std::nullopt;
    }
    // With the default tables, type 1 entry 2 reads 255 - 2 = 253, and type 2 fails because only
    // two rows exist.
    return tableEntry(state.eip_tables, *type, *index);
}

// Same range test as the controller header's powered(), defined again inside this unit's anonymous
// namespace.
bool powered(RobotModeType mode)
{
    return mode >= RobotModeType::PowerOn && mode <= RobotModeType::Maintaince;
}

// Error takes precedence, then Running. Other powered modes map to Idle, and everything else maps
// to PowerOff.
JointStateType jointState(RobotModeType mode)
{
    if (mode == RobotModeType::Error) {
        return JointStateType::Fault;
    }
    if (mode == RobotModeType::Running) {
        return JointStateType::Busy;
    }
    return powered(mode) ? JointStateType::Idle : JointStateType::PowerOff;
}

// One value per joint, as many as the streamed positions q hold; value receives the joint index.
std::vector<double> perJoint(const RobotRuntime &robot, const std::function<double(size_t)> &value)
{
    std::vector<double> values(robot.joints.q.size());
    for (size_t j = 0; j < values.size(); ++j) {
        values[j] = value(j);
    }
    return values;
}

// A digital word as streamed: only the channels the robot has.
std::int64_t ioWord(std::uint64_t word, int bits)
{
    // 64 or more bits keeps the whole word, which avoids the undefined shift 1ULL << 64. Zero or
    // negative bits gives mask 0. With 8 bits, word 0x1FF reads 0xFF.
    std::uint64_t mask = bits >= 64 ? ~0ULL : ((1ULL << (bits > 0 ? bits : 0)) - 1);
    return static_cast<std::int64_t>(word & mask);
}

using RobotTopic = std::function<Value(const RobotRuntime &, const ControllerState &)>;

struct RobotTopicSpec {
    Type type;
    RobotTopic value;
};

// Passes state.sample_round so sampleMotion can reuse the robot's memo for every output read
// within the same round.
const MotionSample &motionOf(const RobotRuntime &robot, const ControllerState &state)
{
    return sampleMotion(robot, state.sample_round);
}

const std::map<std::string, RobotTopicSpec> &robotTopics()
{
    // Built once on first use and never changed afterwards, so topicReader may keep pointers into
    // it. Keys are the suffix after "R<k>_". Each entry pairs the streamed type with a reader over
    // one robot's runtime and the shared state.
    static const std::map<std::string, RobotTopicSpec> topics = {
        {"is_simulation_enabled",
         {Type::Bool, [](auto &r, auto &) { return Value(r.model.simulation_enabled); }}},
        {"target_speed_fraction",
         {Type::Double, [](auto &r, auto &) { return Value(r.model.speed_fraction); }}},
        {"actual_payload",
         {Type::Payload,
          [](auto &r, auto &) {
              const PayloadModel &p = r.model.payload;
              return Value(common_interface::Payload{p.mass, p.cog, p.offset, p.inertia});
          }}},
        {"actual_q", {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).q); }}},
        {"actual_qd", {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).qd); }}},
        {"actual_current",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).current); }}},
        {"robot_mode", {Type::RobotModeType, [](auto &r, auto &) { return Value(r.model.robot_mode); }}},
        {"safety_mode", {Type::SafetyModeType, [](auto &r, auto &) { return Value(r.model.safety_mode); }}},
        {"actual_TCP_pose",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).tcp_pose); }}},
        {"actual_TCP_speed",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).tcp_speed); }}},
        {"actual_tool_pose",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).tool_pose); }}},
        {"handle_status",
         {Type::Int32, [](auto &r, auto &) { return Value(int32_t{r.model.handle_io_status}); }}},
        {"actual_TCP_force",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).tcp_force); }}},
        {"actual_TCP_force_sensor",
         {Type::VectorDouble, [](auto &r, auto &s) { return Value(motionOf(r, s).tcp_force); }}},
        {"enc_tick_count",
         {Type::VectorInt, [](auto &r, auto &s) { return Value(motionOf(r, s).enc_ticks); }}},
        {"actual_joint_voltage",
         {Type::VectorDouble,
          [](auto &r, auto &) {
              // When powered, the voltage starts at 47.8 and drops 0.1 per joint index: joint 0
              // reads 47.8 and joint 5 reads 47.3.
              double v = powered(r.model.robot_mode) ? 47.8 : 0.0;
              return Value(perJoint(r, [v](size_t j) { return v - 0.1 * static_cast<double>(j); }));
          }}},
        {"joint_temperatures",
         {Type::VectorDouble,
          [](auto &r, auto &) {
              // Warming adds one degree per minute powered, capped at 15. After 600 s, joint 0
              // reads 40.0 and joint 2 reads 41.0.
              double warm = std::min(15.0, r.powered_time / 60.0);
              return Value(
                  perJoint(r, [warm](size_t j) { return 30.0 + warm + 0.5 * static_cast<double>(j); }));
          }}},
        {"joint_mode",
         {Type::VectorJointStateType,
          [](auto &r, auto &) {
              // All joints share one state, derived from the robot mode alone.
              return Value(std::vector<JointStateType>(r.joints.q.size(), jointState(r.model.robot_mode)));
          }}},
        {"actual_main_voltage", {Type::Double, [](auto &, auto &) { return Value(48.2); }}},
        {"actual_robot_voltage",
         {Type::Double, [](auto &r, auto &) { return Value(powered(r.model.robot_mode) ? 48.0 : 0.0); }}},
        {"actual_robot_current",
         {Type::Double,
          [](auto &r, auto &s) {
              // Unpowered reads 0.0 whatever the sample's currents are. Powered reads a 0.3 base
              // plus a quarter of the summed joint currents, so currents summing to 2.0 give 0.8.
              if (!powered(r.model.robot_mode)) {
                  return Value(0.0);
              }
              double sum = 0.0;
              for (double c : motionOf(r, s).current) {
                  sum += c;
              }
              return Value(0.3 + 0.25 * sum);
          }}},
        {"collision_level", {Type::Int32, [](auto &, auto &) { return Value(int32_t{2}); }}},
        {"masterboard_temperature",
         {Type::Double, [](auto &, auto &s) { return Value(36.0 + 0.5 * std::sin(s.clock / 30.0)); }}},
        {"controlbox_humidity",
         {Type::Double, [](auto &, auto &s) { return Value(40.0 + 2.0 * std::sin(s.clock / 45.0)); }}},
        {"standard_digital_input_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              // Digital words keep only as many low bits as the model's io counts declare for that
              // group; link words are passed through unmasked.
              return Value(
                  ioWord(r.model.io_values.standard_digital_input, r.model.io.standard_digital_input));
          }}},
        {"tool_digital_input_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              return Value(ioWord(r.model.io_values.tool_digital_input, r.model.io.tool_digital_input));
          }}},
        {"configurable_digital_input_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              return Value(ioWord(r.model.io_values.configurable_digital_input,
                                  r.model.io.configurable_digital_input));
          }}},
        {"link_digital_input_bits",
         {Type::Int32, [](auto &r, auto &) { return Value(r.model.io_values.link_digital_input); }}},
        {"standard_digital_output_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              return Value(
                  ioWord(r.model.io_values.standard_digital_output, r.model.io.standard_digital_output));
          }}},
        {"tool_digital_output_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              return Value(ioWord(r.model.io_values.tool_digital_output, r.model.io.tool_digital_output));
          }}},
        {"configurable_digital_output_bits",
         {Type::Int64,
          [](auto &r, auto &) {
              return Value(ioWord(r.model.io_values.configurable_digital_output,
                                  r.model.io.configurable_digital_output));
          }}},
        {"link_digital_output_bits",
         {Type::Int32, [](auto &r, auto &) { return Value(r.model.io_values.link_digital_output); }}},
        {"standard_analog_input_values",
         {Type::VectorDouble,
          [](auto &r, auto &) { return Value(r.model.io_values.standard_analog_input); }}},
        {"tool_analog_input_values",
         {Type::VectorDouble, [](auto &r, auto &) { return Value(r.model.io_values.tool_analog_input); }}},
        {"standard_analog_output_values",
         {Type::VectorDouble,
          [](auto &r, auto &) { return Value(r.model.io_values.standard_analog_output); }}},
        {"tool_analog_output_values",
         {Type::VectorDouble, [](auto &r, auto &) { return Value(r.model.io_values.tool_analog_output); }}},
    };
    return topics;
}

using GlobalTopic = std::function<Value(const ControllerState &)>;

const std::map<std::string, std::pair<Type, GlobalTopic>> &globalTopics()
{
    // These names carry no robot prefix and read only the shared state; their static lifetime
    // likewise lets readers point into the table.
    static const std::map<std::string, std::pair<Type, GlobalTopic>> topics = {
        {"runtime_state", {Type::RuntimeState, [](auto &s) { return Value(s.runtime_state); }}},
        {"runtime_context", {Type::VectorInt, [](auto &s) { return Value(s.runtime_context); }}},
        {"modbus_signals", {Type::VectorInt, [](auto &s) { return Value(s.modbus_values); }}},
        {"modbus_signals_errors", {Type::VectorInt, [](auto &s) { return Value(s.modbus_errors); }}},
        {"gripper_status", {Type::GripperStatusVector, [](auto &s) { return Value(s.grippers); }}},
    };
    return topics;
}

// "R<k>_<suffix>" with k = 1 .. robot count.
std::optional<std::pair<size_t, std::string>> splitRobotTopic(const ControllerState &state,
                                                              const std::string &name)
{
    // "R2_actual_q" yields index 1 and suffix "actual_q". "R0_", "R01_", a missing '_' or a number
    // above the robot count all fail. The suffix itself is not checked here.
    size_t pos = 0;
    if (!consume(name, pos, "R")) {
        return std::nullopt;
    }
    auto number = readNumber(name, pos);
    if (!number || *number < 1 || static_cast<size_t>(*number) > state.robots.size() ||
        !consume(name, pos, "_")) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<size_t>(*number - 1), name.substr(pos));
}

std::vector<std::vector<std::uint8_t>> defaultPnSlots()
{
    std::vector<std::vector<std::uint8_t>> slots;
    // Three slots of 8, 16 and 4 entries. Slot n, counted from 0, holds n*16 + i, so slot 0 reads
    // 0..7, slot 1 reads 16..31 and slot 2 reads 32..35.
    for (size_t size : {8, 16, 4}) {
        std::vector<std::uint8_t> row(size);
        for (size_t i = 0; i < size; ++i) {
            row[i] = static_cast<std::uint8_t>(slots.size() * 16 + i);
        }
        slots.push_back(row);
    }
    return slots;
}

std::vector<std::vector<std::uint8_t>> defaultEipTables()
{
    // Two rows with lengths taken from kEipRowLengths: row 0 counts up from 0, and row 1 counts
    // down from 255.
    std::vector<std::uint8_t> type0(fieldbus::kEipRowLengths[0]), type1(fieldbus::kEipRowLengths[1]);
    for (size_t i = 0; i < type0.size(); ++i) {
        type0[i] = static_cast<std::uint8_t>(i);
    }
    for (size_t i = 0; i < type1.size(); ++i) {
        type1[i] = static_cast<std::uint8_t>(255 - i);
    }
    return {type0, type1};
}

}  // namespace

void ControllerState::advance(double seconds)
{
    // The clock moves first, so every robot advances against the new time. Robots advance in
    // vector order, each through a RobotController built for this call.
    clock += seconds;
    for (auto &robot : robots) {
        RobotController(*this, robot).advance(seconds);
    }
}

std::optional<std::int64_t> ControllerState::registerValue(const std::string &name) const
{
    // Explicit registers take precedence over the fieldbus tables: an entry under a table-style
    // name hides the parsed table value.
    auto it = registers.find(name);
    if (it != registers.end()) {
        return it->second;
    }
    // A name that fails the slot grammar falls through to the EIP parse; a name matching neither
    // gives nullopt.
    if (auto value = pnRegister(*this, name)) {
        return value;
    }
    return eipRegister(*this, name);
}

ControllerState makeControllerState(std::vector<RobotModel> robots)
{
    ControllerState state;
    for (auto &model : robots) {
        RobotRuntime robot;
        // fitToDof runs before the home positions are copied, so q takes the fitted length; speeds
        // start at zero with that same length.
        fitToDof(model);
        robot.joints.q = model.home_positions;
        robot.joints.qd.assign(robot.joints.q.size(), 0.0);
        robot.model = std::move(model);
        state.robots.push_back(std::move(robot));
    }
    // The three modbus vectors are parallel: name i goes with value i and error i.
    state.modbus_names = {"modbus_coil_1", "modbus_coil_2", "modbus_reg_1"};
    state.modbus_values = {0, 1, 1234};
    state.modbus_errors = {0, 0, 0};
    state.grippers = {{"gripper1", true, true, 0, 0.02, 0.05, 10.0}};
    // The connection registers start at 0 and live in the explicit map, so they are found before
    // any table parse.
    state.registers[fieldbus::pnRegister(fieldbus::kPnConnected)] = 0;
    state.registers[fieldbus::eipRegister(fieldbus::kEipConnectStatus)] = 0;
    state.pn_slots = defaultPnSlots();
    state.eip_tables = defaultEipTables();
    return state;
}

std::map<std::string, int> outputMaps(const ControllerState &state)
{
    std::map<std::string, int> maps;
    // Each value is the topic's ValueType cast to int.
    for (const auto &[name, topic] : globalTopics()) {
        maps[name] = static_cast<int>(topic.first);
    }
    // The message topic is offered once, without a robot prefix, under kMessageTopic.
    maps[kMessageTopic] = static_cast<int>(Type::RobotMsgVector);
    for (size_t i = 0; i < state.robots.size(); ++i) {
        std::string prefix = "R" + std::to_string(i + 1) + "_";
        for (const auto &[suffix, topic] : robotTopics()) {
            // enc_tick_count is offered only for robots whose model has it; every other suffix is
            // offered for every robot.
            if (suffix != "enc_tick_count" || state.robots[i].model.has_enc_tick_count) {
                maps[prefix + suffix] = static_cast<int>(topic.type);
            }
        }
    }
    return maps;
}

TopicReader topicReader(const ControllerState &state, const std::string &name)
{
    // Global names are tried first, so they win over any robot-prefixed parse.
    auto global = globalTopics().find(name);
    if (global != globalTopics().end()) {
        // Holds a pointer into the static table instead of copying the std::function; the table
        // outlives every reader.
        const GlobalTopic *read = &global->second.second;
        return [read](const ControllerState &s) -> std::optional<Value> { return (*read)(s); };
    }
    auto robot_topic = splitRobotTopic(state, name);
    auto topic = robot_topic ? robotTopics().find(robot_topic->second) : robotTopics().end();
    if (topic == robotTopics().end()) {
        // Unknown names and bad robot numbers still get a reader, one that always yields nullopt,
        // so callers need no separate check.
        return [](const ControllerState &) -> std::optional<Value> { return std::nullopt; };
    }
    // The index was checked against the robot count at resolution time. The closure checks it
    // again on each call, because the state it reads may hold fewer robots than the one the name
    // was resolved against.
    const size_t index = robot_topic->first;
    const RobotTopicSpec *entry = &topic->second;
    const bool needs_enc_ticks = topic->first == "enc_tick_count";
    return [index, entry, needs_enc_ticks](const ControllerState &s) -> std::optional<Value> {
        if (index >= s.robots.size()) {
            return std::nullopt;
        }
        const RobotRuntime &robot = s.robots[index];
        // Checked on every read as well, so a robot whose model lacks enc tick counts reads
        // nullopt.
        if (needs_enc_ticks && !robot.model.has_enc_tick_count) {
            return std::nullopt;
        }
        return entry->value(robot, s);
    };
}

}  // namespace temla::korvu_sim
