/*
 * Describes the realtime stream as four tables, each built once on first use, that tie topic names
 * to parsers. A parser fills either the frame's globals or one robot's frame. topicsOf turns a
 * table into the list of topic names to request for a given number of robots. Global topics come
 * first, once. Then, for each robot, its topics follow in table order, with the robot's number put
 * into each pattern. An optional topic is requested only when the controller offers it for that
 * robot, and a per-robot flag records the outcome.
 */
#include "realtime_channels.h"

#include <QDebug>
#include <QString>
#include "library_log.h"

namespace temla::korvu_sdk::detail
{
namespace
{

using P = InputParser;
using R = RobotFrame;
using G = FrameGlobals;

// Reads a 64-bit mask and expands it into one bool per bit with toVec.
std::vector<bool> bitsOf64(P &p)
{
    return toVec(static_cast<long>(p.popInt64()));
}

std::vector<bool> bitsOf32(P &p)
{
    return toVec(static_cast<int>(p.popInt32()));
}

// Puts the robot number in place of "%1": pattern "R%1_actual_q" with robot 2 gives "R2_actual_q".
std::string topicName(const char *pattern, int robot_number)
{
    return QString::fromLatin1(pattern).arg(static_cast<qint64>(robot_number)).toStdString();
}

}  // namespace

// clang-format off
const ChannelTable &stateChannel()
{
    // Only the encoder tick count is optional in this table; every other topic is always
    // requested.
    static const ChannelTable table{0, 50.0,
        {{"runtime_state", GlobalValue::RuntimeState, [](P &p, G &g) { g.runtime_state = p.popRuntimeState(); }},
         {"runtime_context", GlobalValue::RuntimeContext, [](P &p, G &g) { p.popVectorInt(g.runtime_context); }}},
        {{"R%1_is_simulation_enabled", [](P &p, R &r) { r.info.simulation_enabled = p.popBool(); }},
         {"R%1_target_speed_fraction", [](P &p, R &r) { r.info.speed_fraction = p.popDouble(); }},
         {"R%1_actual_payload", [](P &p, R &r) { p.popPayload(r.info.payload); }},
         {"R%1_actual_q", [](P &p, R &r) { p.popVectorDouble(r.info.joint_positions); }},
         {"R%1_actual_qd", [](P &p, R &r) { p.popVectorDouble(r.info.joint_speeds); }},
         {"R%1_actual_current", [](P &p, R &r) { p.popVectorDouble(r.info.joint_currents); }},
         {"R%1_robot_mode", [](P &p, R &r) { r.robot_mode = p.popRobotModeType(); }},
         {"R%1_safety_mode", [](P &p, R &r) { r.safety_mode = p.popSafetyModeType(); }},
         {"R%1_actual_TCP_pose", [](P &p, R &r) { p.popVectorDouble(r.info.tcp_pose); }},
         {"R%1_actual_TCP_speed", [](P &p, R &r) { p.popVectorDouble(r.info.tcp_speed); }},
         {"R%1_actual_tool_pose", [](P &p, R &r) { p.popVectorDouble(r.info.tool_pose); }},
         {"R%1_handle_status", [](P &p, R &r) { r.info.handle_io_status = p.popInt32(); }},
         {"R%1_actual_TCP_force", [](P &p, R &r) { p.popVectorDouble(r.info.tcp_force); }},
         {"R%1_actual_TCP_force_sensor", [](P &p, R &r) { p.popVectorDouble(r.info.tcp_force_sensor); }},
         {"R%1_enc_tick_count", [](P &p, R &r) { p.popVectorInt(r.info.enc_tick_count); }, Offer::IfListed}}};
    return table;
}

const ChannelTable &electricalChannel()
{
    // This table has no global topics, only per-robot ones.
    static const ChannelTable table{1, 1.0, {},
        {{"R%1_actual_joint_voltage", [](P &p, R &r) { p.popVectorDouble(r.info.joint_voltages); }},
         {"R%1_joint_temperatures", [](P &p, R &r) { p.popVectorDouble(r.info.joint_temperatures); }},
         {"R%1_joint_mode", [](P &p, R &r) { p.popVectorJointStateType(r.info.joint_state); }},
         {"R%1_actual_main_voltage", [](P &p, R &r) { r.info.main_voltage = p.popDouble(); }},
         {"R%1_actual_robot_voltage", [](P &p, R &r) { r.info.robot_voltage = p.popDouble(); }},
         {"R%1_actual_robot_current", [](P &p, R &r) { r.info.robot_current = p.popDouble(); }}}};
    return table;
}

const ChannelTable &ioChannel()
{
    // The digital banks are bit masks expanded to bools; the link banks are 32 bits wide, the
    // others 64.
    static const ChannelTable table{2, 10.0,
        {{"modbus_signals", GlobalValue::ModbusSignalValues, [](P &p, G &g) { p.popVectorInt(g.modbus_signal_values); }},
         {"modbus_signals_errors", GlobalValue::ModbusSignalErrors, [](P &p, G &g) { p.popVectorInt(g.modbus_signal_errors); }}},
        {{"R%1_collision_level", [](P &p, R &r) { r.info.collision_level = p.popInt32(); }},
         {"R%1_masterboard_temperature", [](P &p, R &r) { r.info.control_box_temperature = p.popDouble(); }},
         {"R%1_controlbox_humidity", [](P &p, R &r) { r.info.control_box_humidity = p.popDouble(); }},
         {"R%1_standard_digital_input_bits", [](P &p, R &r) { r.info.standard_digital_input_bits = bitsOf64(p); }},
         {"R%1_tool_digital_input_bits", [](P &p, R &r) { r.info.tool_digital_input_bits = bitsOf64(p); }},
         {"R%1_configurable_digital_input_bits", [](P &p, R &r) { r.info.configurable_digital_input_bits = bitsOf64(p); }},
         {"R%1_link_digital_input_bits", [](P &p, R &r) { r.info.link_digital_input_bits = bitsOf32(p); }},
         {"R%1_standard_digital_output_bits", [](P &p, R &r) { r.info.standard_digital_output_bits = bitsOf64(p); }},
         {"R%1_tool_digital_output_bits", [](P &p, R &r) { r.info.tool_digital_output_bits = bitsOf64(p); }},
         {"R%1_configurable_digital_output_bits", [](P &p, R &r) { r.info.configurable_digital_output_bits = bitsOf64(p); }},
         {"R%1_link_digital_output_bits", [](P &p, R &r) { r.info.link_digital_output_bits = bitsOf32(p); }},
         {"R%1_standard_analog_input_values", [](P &p, R &r) { p.popVectorDouble(r.info.standard_analog_input_values); }},
         {"R%1_tool_analog_input_values", [](P &p, R &r) { p.popVectorDouble(r.info.tool_analog_input_values); }},
         {"R%1_standard_analog_output_values", [](P &p, R &r) { p.popVectorDouble(r.info.standard_analog_output_values); }},
         {"R%1_tool_analog_output_values", [](P &p, R &r) { p.popVectorDouble(r.info.tool_analog_output_values); }}}};
    return table;
}

const ChannelTable &gripperChannel()
{
    // This table has only global topics, so topicsOf adds no per-robot names, yet it still records
    // a listed flag of true for each robot.
    static const ChannelTable table{3, 1.0,
        {{"gripper_status", GlobalValue::GripperStatuses, [](P &p, G &g) { p.popGripperStatusVector(g.gripper_statuses); }}},
        {}};
    return table;
}
// clang-format on

ChannelTopics topicsOf(const ChannelTable &table, int robot_count, const std::map<std::string, int> &offered)
{
    ChannelTopics topics;
    // Global topics are added once and come first, whatever the robot count.
    for (const GlobalTopic &topic : table.globals) {
        topics.names.emplace_back(topic.name);
    }
    // Robots are numbered from 1. A count of 0 or below gives only the globals and an empty listed
    // vector.
    for (int number = 1; number <= robot_count; ++number) {
        // A robot's optional topics are asked for all together or not at all, so that one flag per
        // robot tells the decoding what the frame holds.
        bool listed = true;
        for (const RobotTopic &topic : table.robot_topics) {
            const std::string name = topicName(topic.pattern, number);
            // Each missing optional topic logs a warning and clears listed. For example, if
            // "R1_enc_tick_count" is not offered, robot 1 gets its other topics without it.
            if (topic.offer == Offer::IfListed && offered.count(name) == 0) {
                RP_LOG_WARNING() << "RTDE field" << QString::fromStdString(name) << "is not supported";
                listed = false;
            }
        }
        for (const RobotTopic &topic : table.robot_topics) {
            if (topic.offer == Offer::Always || listed) {
                topics.names.push_back(topicName(topic.pattern, number));
            }
        }
        // A robot's flag sits at its number minus one.
        topics.listed.push_back(listed);
    }
    return topics;
}

}  // namespace temla::korvu_sdk::detail
