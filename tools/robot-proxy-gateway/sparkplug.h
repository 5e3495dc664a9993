#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "sparkplug_b.pb.h"

namespace gateway
{

// The value of one metric; its Sparkplug type follows from the alternative (Int32, UInt64, Double,
// String, Boolean).
using MetricValue = std::variant<std::int32_t, std::uint64_t, double, std::string, bool>;

struct Metric {
    std::string name;
    MetricValue value;
};

// Topic namespace of Sparkplug B.
inline constexpr const char *kNamespace = "spBv1.0";
// The node metric that carries the birth/death sequence, and the one that requests all births again.
inline constexpr const char *kBdSeqMetric = "bdSeq";
inline constexpr const char *kRebirthMetric = "Node Control/Rebirth";

// "spBv1.0/<group>/<type>/<node>[/<device>]".
std::string topic(const std::string &group, const std::string &type, const std::string &node,
                  const std::string &device = {});

// The device id of a controller's robot: "<controller>_<robot>" with '+', '/' and '#', which
// Sparkplug forbids in ids, replaced by '_'.
std::string deviceId(const std::string &controller, const std::string &robot);

// The Sparkplug data type of the value's alternative.
sparkplug::DataType dataType(const MetricValue &value);

// Writes the value and, with_type, its data type into the metric.
void setValue(sparkplug::Payload::Metric &metric, const MetricValue &value, bool with_type);

// The metric's value read as the given type; empty when the metric carries no value of that kind.
std::optional<MetricValue> readValue(const sparkplug::Payload::Metric &metric, sparkplug::DataType type);

// Milliseconds since the UNIX epoch, the time stamps of payloads.
std::uint64_t epochMilliseconds();

}  // namespace gateway
