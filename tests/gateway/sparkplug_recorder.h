#pragma once

#include <mqtt/async_client.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sparkplug_b.pb.h"

namespace gateway_test
{

// One message as the subscriber received it.
struct Received {
    std::string type;    // NBIRTH, DDATA, ...; "(reconnected)" marks a new subscriber connection
    std::string device;  // empty for node messages
    gateway::sparkplug::Payload payload;
    std::chrono::steady_clock::time_point at;
};

// A subscriber to everything of one Sparkplug group that decodes every payload, keeps every message in
// order and follows each device's metric values through the aliases of its births. It reconnects and
// subscribes again by itself after the broker went away.
class SparkplugRecorder
{
public:
    SparkplugRecorder(const std::string &broker, std::string group);
    ~SparkplugRecorder();
    SparkplugRecorder(const SparkplugRecorder &) = delete;
    SparkplugRecorder &operator=(const SparkplugRecorder &) = delete;

    // Connects and subscribes; false when the broker did not take it within the timeout.
    bool connect(std::chrono::milliseconds timeout);
    // Sends a command (a payload with the one metric) to the node (device empty) or a device.
    void command(const std::string &node, const std::string &device, const std::string &metric, bool value);

    std::vector<Received> messages() const;
    // Waits until condition(messages) holds; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<Received> &)> &condition,
                 std::chrono::milliseconds timeout) const;
    // The device's latest value of the metric (from its last birth and the data after it).
    std::optional<gateway::sparkplug::Payload::Metric> value(const std::string &device,
                                                             const std::string &metric) const;
    // The first violation of Sparkplug's ordering in what was received, empty when none: each NBIRTH has
    // seq 0, seq is continuous over the node's messages, no DBIRTH before the NBIRTH and no DDATA of a
    // device before its DBIRTH. Messages between a subscriber reconnection and the next NBIRTH are
    // skipped (the subscriber may have missed their birth).
    std::string orderViolation() const;

private:
    void received(mqtt::const_message_ptr message);

    std::string group;
    mqtt::async_client client;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<Received> log;
    // Per device: alias -> name from the last birth, and name -> latest metric.
    std::map<std::string, std::map<std::uint64_t, std::string>> aliases;
    std::map<std::string, std::map<std::string, gateway::sparkplug::Payload::Metric>> latest;
};

// Counts the messages of a type (and device, when given).
std::size_t countOf(const std::vector<Received> &messages, const std::string &type,
                    const std::string &device = {});
// The index of the last message of a type (and device), or -1.
long lastOf(const std::vector<Received> &messages, const std::string &type, const std::string &device = {});
// The payload's metric by name.
const gateway::sparkplug::Payload::Metric *metricNamed(const gateway::sparkplug::Payload &payload,
                                                       const std::string &name);

}  // namespace gateway_test
