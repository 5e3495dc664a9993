/*
 * Runs the gateway's Sparkplug B edge node: births, deaths, deadbanded data and the handling of
 * commands. connected() publishes NBIRTH and a DBIRTH for each ready device. Each tick() then
 * births, kills or updates each device according to its source's readiness, and disconnected()
 * marks every device unborn so that the next connection births them again. willForNextConnection
 * is called before each broker connection, so the NDEATH will and the following NBIRTH carry the
 * same bdSeq. handleMessage takes NCMD and DCMD messages, carries out only a rebirth request or an
 * allow-listed device command, and reports every refusal through the warn callback.
 */
#include "gateway_core.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace gateway
{
namespace
{

// Alias of Node Control/Rebirth; device i's metrics take aliases from (i + 1) * kAliasBlock on, so
// that every alias of the node is unique.
constexpr std::uint64_t kRebirthAlias = 1;
// For example, the first device's metrics take aliases 1000, 1001 and so on, and the second
// device's take 2000 and up, all above the rebirth alias 1.
constexpr std::uint64_t kAliasBlock = 1000;
// Used to map a metric name back to its command by commandName.
constexpr DeviceCommand kAllCommands[] = {DeviceCommand::ProgramPause, DeviceCommand::ProgramResume,
                                          DeviceCommand::ProgramStop, DeviceCommand::MotionStop,
                                          DeviceCommand::SpeedFraction};

std::vector<std::string> splitTopic(const std::string &topic)
{
    std::vector<std::string> parts;
    std::stringstream stream(topic);
    // Splits on '/' and keeps empty parts, so a topic with a doubled slash gives more parts and
    // fails the part-count checks.
    for (std::string part; std::getline(stream, part, '/');) {
        parts.push_back(part);
    }
    return parts;
}

std::string serialize(const sparkplug::Payload &payload)
{
    std::string bytes;
    payload.SerializeToString(&bytes);
    return bytes;
}

// Compares the name and the variant index (the value's type) position by position; values are
// ignored, so only a change of metric set counts.
bool sameNames(const std::vector<Metric> &a, const std::vector<Metric> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].value.index() != b[i].value.index()) {
            return false;
        }
    }
    return true;
}

}  // namespace

GatewayCore::GatewayCore(NodeSettings settings, Publisher &publisher, Log warn)
    : settings(std::move(settings)), publisher(publisher), warn(std::move(warn))
{
}

void GatewayCore::addDevice(const std::string &device_id, DeviceSource &source)
{
    Device device;
    device.id = device_id;
    device.source = &source;
    // The base comes from the registration order: the first device gets 1000 and the second 2000.
    device.alias_base = (devices.size() + 1) * kAliasBlock;
    devices.push_back(std::move(device));
}

std::string GatewayCore::deathTopic() const
{
    return topic(settings.group, "NDEATH", settings.node);
}

std::string GatewayCore::willForNextConnection()
{
    // bd_seq is fixed for the coming connection, and next_bd_seq moves on so the following
    // connection carries a new number.
    bd_seq = next_bd_seq++;
    return deathPayload();
}

std::string GatewayCore::deathPayload() const
{
    sparkplug::Payload payload;
    payload.set_timestamp(epochMilliseconds());
    auto *metric = payload.add_metrics();
    metric->set_name(kBdSeqMetric);
    metric->set_timestamp(payload.timestamp());
    setValue(*metric, std::uint64_t{bd_seq}, true);
    return serialize(payload);
}

std::vector<std::string> GatewayCore::commandTopics() const
{
    // The "+" wildcard subscribes to DCMD messages for every device id of this node.
    return {topic(settings.group, "NCMD", settings.node), topic(settings.group, "DCMD", settings.node, "+")};
}

void GatewayCore::connected()
{
    online = true;
    rebirth();
}

void GatewayCore::disconnected()
{
    online = false;
    for (Device &device : devices) {
        device.born = false;
    }
}

void GatewayCore::tick()
{
    // While offline nothing is published; connected() births the devices when the broker is back.
    if (!online) {
        return;
    }
    for (Device &device : devices) {
        const bool ready = device.source->ready();
        // Four cases: ready and unborn gives a birth, unready and born gives a death, ready and
        // born gives data, and unready and unborn does nothing.
        if (ready && !device.born) {
            publishDeviceBirth(device);
        } else if (!ready && device.born) {
            publishDeviceDeath(device);
        } else if (ready) {
            publishDeviceData(device);
        }
    }
}

void GatewayCore::rebirth()
{
    publishNodeBirth();
    for (Device &device : devices) {
        // born is reset so that each ready device gets a fresh DBIRTH after the NBIRTH; devices
        // that are not ready are born later by tick.
        device.born = false;
        if (device.source->ready()) {
            publishDeviceBirth(device);
        }
    }
}

sparkplug::Payload GatewayCore::newPayload()
{
    sparkplug::Payload payload;
    payload.set_timestamp(epochMilliseconds());
    payload.set_seq(seq);
    ++seq;  // wraps after 255 by its type
    return payload;
}

void GatewayCore::send(const std::string &message_type, const std::string &device_id,
                       const sparkplug::Payload &payload)
{
    publisher.publish(topic(settings.group, message_type, settings.node, device_id), serialize(payload));
}

void GatewayCore::publishNodeBirth()
{
    // seq is reset before newPayload, so the NBIRTH carries seq 0 and the messages after it count
    // on from there.
    seq = 0;
    sparkplug::Payload payload = newPayload();
    auto *bd = payload.add_metrics();
    bd->set_name(kBdSeqMetric);
    bd->set_timestamp(payload.timestamp());
    setValue(*bd, std::uint64_t{bd_seq}, true);
    auto *rebirth_metric = payload.add_metrics();
    rebirth_metric->set_name(kRebirthMetric);
    rebirth_metric->set_alias(kRebirthAlias);
    rebirth_metric->set_timestamp(payload.timestamp());
    // The rebirth metric is published as false; a command setting it to true asks for a rebirth.
    setValue(*rebirth_metric, false, true);
    send("NBIRTH", {}, payload);
}

void GatewayCore::publishDeviceBirth(Device &device)
{
    // The metrics stored here are the baseline for the deadband comparison and for mapping a
    // command's alias back to its name.
    device.published = deviceMetrics(device.source->values());
    sparkplug::Payload payload = newPayload();
    for (std::size_t i = 0; i < device.published.size(); ++i) {
        auto *metric = payload.add_metrics();
        metric->set_name(device.published[i].name);
        // The alias is the base plus the position; for example, the third metric of the first
        // device gets 1002.
        metric->set_alias(device.alias_base + i);
        metric->set_timestamp(payload.timestamp());
        setValue(*metric, device.published[i].value, true);
    }
    send("DBIRTH", device.id, payload);
    device.born = true;
}

void GatewayCore::publishDeviceDeath(Device &device)
{
    send("DDEATH", device.id, newPayload());
    device.born = false;
}

void GatewayCore::publishDeviceData(Device &device)
{
    std::vector<Metric> now = deviceMetrics(device.source->values());
    // The names are compared before any value, so a changed set never sends a DDATA with aliases
    // that consumers do not know.
    if (!sameNames(now, device.published)) {
        // The metric set changed (another joint count): consumers learn the new set from a birth.
        publishDeviceBirth(device);
        return;
    }
    // A scratch payload without seq collects the changes, so seq is consumed only when a DDATA is
    // actually sent.
    sparkplug::Payload payload;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!changed(now[i].value, device.published[i].value)) {
            continue;
        }
        auto *metric = payload.add_metrics();
        metric->set_alias(device.alias_base + i);
        setValue(*metric, now[i].value, false);
        // Only a published metric moves its baseline, so small steps add up against the last value
        // sent.
        device.published[i].value = now[i].value;
    }
    if (payload.metrics_size() == 0) {
        return;
    }
    sparkplug::Payload data = newPayload();
    for (auto &metric : *payload.mutable_metrics()) {
        metric.set_timestamp(data.timestamp());
    }
    // Swap moves the collected metrics into the payload that carries seq, without copying them.
    data.mutable_metrics()->Swap(payload.mutable_metrics());
    send("DDATA", device.id, data);
}

bool GatewayCore::changed(const MetricValue &now, const MetricValue &before) const
{
    // Values that are not doubles, such as integers, strings and bit masks, are compared exactly.
    const auto *a = std::get_if<double>(&now);
    const auto *b = std::get_if<double>(&before);
    if (a == nullptr || b == nullptr) {
        return now != before;
    }
    if (std::isnan(*a) || std::isnan(*b)) {
        // NaN following NaN is no change, while NaN against a number is one.
        return std::isnan(*a) != std::isnan(*b);
    }
    // Compared with the last published value, so that a slow drift is published once it adds up.
    return std::fabs(*a - *b) > settings.deadband;
}

void GatewayCore::handleMessage(const std::string &message_topic, const std::string &bytes)
{
    const std::vector<std::string> parts = splitTopic(message_topic);
    // Expects the form namespace/group/type/node with an optional fifth part that names the
    // device.
    const bool ours = parts.size() >= 4 && parts[0] == kNamespace && parts[1] == settings.group &&
                      parts[3] == settings.node;
    const bool node_command = ours && parts.size() == 4 && parts[2] == "NCMD";
    const bool device_command = ours && parts.size() == 5 && parts[2] == "DCMD";
    if (!node_command && !device_command) {
        refuse("message on " + message_topic, "not a command of this node");
        return;
    }
    sparkplug::Payload payload;
    if (!payload.ParseFromString(bytes)) {
        refuse(message_topic, "the payload is no Sparkplug B payload");
        return;
    }
    if (node_command) {
        nodeCommand(payload);
    } else {
        deviceCommand(parts[4], payload);
    }
}

void GatewayCore::nodeCommand(const sparkplug::Payload &payload)
{
    bool rebirth_requested = false;
    for (const auto &metric : payload.metrics()) {
        // Rebirth is recognised by its name, or by alias 1 when the metric carries no name.
        const bool is_rebirth =
            metric.name() == kRebirthMetric || (!metric.has_name() && metric.alias() == kRebirthAlias);
        // A metric whose value cannot be read as a Boolean is refused like any other metric that
        // is not a rebirth request.
        const auto value = readValue(metric, sparkplug::Boolean);
        if (is_rebirth && value && std::get<bool>(*value)) {
            rebirth_requested = true;
        } else {
            refuse("NCMD " + (metric.has_name() ? metric.name() : "alias " + std::to_string(metric.alias())),
                   "only Node Control/Rebirth = true is taken");
        }
    }
    // Several rebirth metrics in one message cause a single rebirth, and a request that arrives
    // while offline is dropped.
    if (rebirth_requested && online) {
        rebirth();
    }
}

void GatewayCore::deviceCommand(const std::string &device_id, const sparkplug::Payload &payload)
{
    for (Device &device : devices) {
        if (device.id == device_id) {
            for (const auto &metric : payload.metrics()) {
                deviceCommandMetric(device, metric);
            }
            return;
        }
    }
    refuse("DCMD for " + device_id, "no such device");
}

void GatewayCore::deviceCommandMetric(Device &device, const sparkplug::Payload::Metric &metric)
{
    std::string name = metric.name();
    // An alias is mapped only for a metric without a name, and only within the device's published
    // range; for example, base 1000 with 20 metrics accepts aliases 1000 to 1019.
    if (!metric.has_name() && metric.alias() >= device.alias_base &&
        metric.alias() - device.alias_base < device.published.size()) {
        name = device.published[metric.alias() - device.alias_base].name;
    }
    const std::string what =
        "DCMD " + (name.empty() ? "alias " + std::to_string(metric.alias()) : name) + " for " + device.id;
    const DeviceCommand *command = nullptr;
    for (const DeviceCommand &candidate : kAllCommands) {
        if (name == commandName(candidate)) {
            // The loop does not stop at a match, but command names are unique in the table, so at
            // most one command matches.
            command = &candidate;
        }
    }
    if (command == nullptr) {
        refuse(what, "not a device command");
        return;
    }
    if (settings.commands.count(*command) == 0) {
        refuse(what, "not allowed by the configuration");
        return;
    }
    // Both are required: born means a DBIRTH was sent, and ready means the session is up now.
    if (!device.born || !device.source->ready()) {
        refuse(what, "the robot is not connected");
        return;
    }
    if (*command == DeviceCommand::SpeedFraction) {
        const auto value = readValue(metric, sparkplug::Double);
        const double current = device.source->values().speed_fraction;
        // The value must be a Double from 0 and strictly below the current speed: with a current
        // value of 0.8, 0.5 passes, while 0.8, -0.1 and NaN are refused.
        if (!value || !(std::get<double>(*value) >= 0.0) || !(std::get<double>(*value) < current)) {
            refuse(what, "the speed fraction may only be lowered (a Double from 0 below the current value)");
            return;
        }
        device.source->execute(*command, std::get<double>(*value));
        return;
    }
    const auto value = readValue(metric, sparkplug::Boolean);
    if (!value || !std::get<bool>(*value)) {
        refuse(what, "takes the Boolean true");
        return;
    }
    device.source->execute(*command, 0.0);
}

void GatewayCore::refuse(const std::string &what, const std::string &why)
{
    // With no warn callback, refusals are silent.
    if (warn) {
        warn("refused " + what + ": " + why);
    }
}

}  // namespace gateway
