/*
 * Flattens one robot's DeviceValues into the ordered metric list that GatewayCore publishes. The
 * core derives each metric's alias from its position in this list and compares names and types
 * position by position. Reordering these entries therefore changes the aliases.
 */
#include "device_source.h"

namespace gateway
{
namespace
{

constexpr const char *kTcpNames[] = {"TCP/X", "TCP/Y", "TCP/Z", "TCP/RX", "TCP/RY", "TCP/RZ"};

}  // namespace

std::vector<Metric> deviceMetrics(const DeviceValues &values)
{
    std::vector<Metric> metrics{
        {"Connection/State", values.connection_state}, {"Mode/Robot", values.robot_mode},
        {"Mode/Safety", values.safety_mode},           {"Mode/Operational", values.operational_mode},
        {"Program/State", values.program_state},       {"Program/Line", values.program_line},
    };
    for (std::size_t k = 0; k < values.joint_positions.size(); ++k) {
        // Joints are numbered from 1: with six joints the names run from Joint/1/Position to
        // Joint/6/Position, and another joint count gives another metric set.
        metrics.push_back({"Joint/" + std::to_string(k + 1) + "/Position", values.joint_positions[k]});
    }
    for (std::size_t i = 0; i < values.tcp_pose.size(); ++i) {
        // tcp_pose has six entries, one for each of the six names in kTcpNames.
        metrics.push_back({kTcpNames[i], values.tcp_pose[i]});
    }
    metrics.push_back({"Speed/Fraction", values.speed_fraction});
    metrics.push_back({"IO/DigitalIn", values.digital_inputs});
    metrics.push_back({"IO/DigitalOut", values.digital_outputs});
    metrics.push_back({"Message/Code", values.message_code});
    metrics.push_back({"Message/Level", values.message_level});
    metrics.push_back({"Message/Text", values.message_text});
    metrics.push_back({"Popup/Open", values.popups_open});
    return metrics;
}

}  // namespace gateway
