/*
 * Maps between the gateway's MetricValue variant and Sparkplug B protobuf metrics, builds topics
 * and device ids, and produces payload time stamps. setValue and readValue are inverses for each
 * of the five types, except that readValue also accepts a float value where a Double is expected.
 */
#include "sparkplug.h"

#include <algorithm>
#include <chrono>

namespace gateway
{
namespace
{

// By the alternative of MetricValue.
constexpr sparkplug::DataType kTypes[] = {sparkplug::Int32, sparkplug::UInt64, sparkplug::Double,
                                          sparkplug::String, sparkplug::Boolean};

}  // namespace

std::string topic(const std::string &group, const std::string &type, const std::string &node,
                  const std::string &device)
{
    // For example, ("cell", "DDATA", "gw", "arm") gives "spBv1.0/cell/DDATA/gw/arm"; an empty
    // device gives the node's topic.
    std::string text = std::string(kNamespace) + "/" + group + "/" + type + "/" + node;
    if (!device.empty()) {
        text += "/" + device;
    }
    return text;
}

std::string deviceId(const std::string &controller, const std::string &robot)
{
    // For example, controller "c1" and robot "a/b" give "c1_a_b".
    std::string id = controller + "_" + robot;
    std::replace_if(
        id.begin(), id.end(), [](char c) { return c == '+' || c == '/' || c == '#'; }, '_');
    return id;
}

sparkplug::DataType dataType(const MetricValue &value)
{
    // Indexes kTypes by the variant's alternative, so the order of kTypes must match the order of
    // MetricValue's alternatives.
    return kTypes[value.index()];
}

void setValue(sparkplug::Payload::Metric &metric, const MetricValue &value, bool with_type)
{
    if (with_type) {
        metric.set_datatype(dataType(value));
    }
    // -1 is sent as 4294967295, and readValue casts it back to -1.
    if (const auto *i = std::get_if<std::int32_t>(&value)) {
        // Signed types travel in int_value as their two's complement.
        metric.set_int_value(static_cast<std::uint32_t>(*i));
    } else if (const auto *u = std::get_if<std::uint64_t>(&value)) {
        metric.set_long_value(*u);
    } else if (const auto *d = std::get_if<double>(&value)) {
        metric.set_double_value(*d);
    } else if (const auto *s = std::get_if<std::string>(&value)) {
        metric.set_string_value(*s);
    } else {
        // bool is the only remaining alternative, so std::get cannot throw here.
        metric.set_boolean_value(std::get<bool>(value));
    }
}

std::optional<MetricValue> readValue(const sparkplug::Payload::Metric &metric, sparkplug::DataType type)
{
    using M = sparkplug::Payload::Metric;
    // The expected type comes from the caller, not from the metric's own datatype field, so a
    // value of another kind yields nullopt.
    switch (type) {
        case sparkplug::Int32:
            if (metric.value_case() == M::kIntValue) {
                return static_cast<std::int32_t>(metric.int_value());
            }
            break;
        case sparkplug::UInt64:
            if (metric.value_case() == M::kLongValue) {
                return metric.long_value();
            }
            break;
        case sparkplug::Double:
            if (metric.value_case() == M::kDoubleValue) {
                return metric.double_value();
            }
            if (metric.value_case() == M::kFloatValue) {
                return static_cast<double>(metric.float_value());
            }
            break;
        case sparkplug::String:
            if (metric.value_case() == M::kStringValue) {
                return metric.string_value();
            }
            break;
        case sparkplug::Boolean:
            if (metric.value_case() == M::kBooleanValue) {
                return metric.boolean_value();
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

std::uint64_t epochMilliseconds()
{
    using namespace std::chrono;
    // Wall-clock time, so the stamps follow any adjustment of the system clock.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace gateway
