#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config.h"
#include "sparkplug.h"

namespace gateway
{

// One robot's values as the gateway publishes them.
struct DeviceValues {
    std::string connection_state;  // the session's state name
    std::int32_t robot_mode = 0;
    std::int32_t safety_mode = 0;
    std::int32_t operational_mode = 0;
    std::int32_t program_state = 0;
    std::int32_t program_line = -1;
    std::vector<double> joint_positions;  // rad
    std::array<double, 6> tcp_pose{};     // x, y, z in m; rx, ry, rz in rad
    double speed_fraction = 0.0;
    std::uint64_t digital_inputs = 0;   // bit k = channel k
    std::uint64_t digital_outputs = 0;  // bit k = channel k
    std::int32_t message_code = 0;      // of the last robot message
    std::int32_t message_level = 0;
    std::string message_text;
    std::int32_t popups_open = 0;
};

// The device's metrics in their published order; the joint count decides the set.
std::vector<Metric> deviceMetrics(const DeviceValues &values);

// Where the gateway reads one device from: a robot's session in the program, a fake in the tests.
// Called on the gateway's thread only.
class DeviceSource
{
public:
    virtual ~DeviceSource() = default;
    DeviceSource() = default;
    DeviceSource(const DeviceSource &) = delete;
    DeviceSource &operator=(const DeviceSource &) = delete;

    // Whether the device is up (its session Ready): births and data only then.
    virtual bool ready() const = 0;
    // The current values.
    virtual DeviceValues values() const = 0;
    // Carries out an allowed command (value: the speed fraction for SpeedFraction). The gateway has
    // checked the allow-list and the value before.
    virtual void execute(DeviceCommand command, double value) = 0;
};

}  // namespace gateway
