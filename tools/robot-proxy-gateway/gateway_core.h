#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config.h"
#include "device_source.h"
#include "sparkplug.h"

namespace gateway
{

// Sends one message to the broker (QoS 0, not retained: births and data are live state).
class Publisher
{
public:
    virtual ~Publisher() = default;
    Publisher() = default;
    Publisher(const Publisher &) = delete;
    Publisher &operator=(const Publisher &) = delete;
    virtual void publish(const std::string &topic, const std::string &payload) = 0;
};

struct NodeSettings {
    std::string group;
    std::string node;
    double deadband = 1e-4;  // of Double metrics
    std::set<DeviceCommand> commands;
};

// The Sparkplug edge node: births, deaths, data by exception and the commands it takes. Not thread
// safe: every call comes from the gateway's one thread, which also polls the device sources.
//
// Sequence numbers. seq counts every message of the node from its NBIRTH (0) on, wrapping after 255.
// bdSeq counts connection attempts (wrapping after 255); the will registered with an attempt and the
// NBIRTH after it carry the same value, so that a consumer can tell which birth a death ends.
class GatewayCore
{
public:
    using Log = std::function<void(const std::string &)>;

    GatewayCore(NodeSettings settings, Publisher &publisher, Log warn);

    // Adds a device (before the first connection); the source must outlive the core.
    void addDevice(const std::string &device_id, DeviceSource &source);

    // The topic of the node's death message.
    std::string deathTopic() const;
    // The NDEATH payload to register as the will of the next connection attempt; starts that
    // attempt's bdSeq.
    std::string willForNextConnection();
    // The NDEATH payload of the current connection, published before a planned disconnect.
    std::string deathPayload() const;
    // Topics to subscribe to before connected() (the node's NCMD and its devices' DCMD).
    std::vector<std::string> commandTopics() const;

    // The broker took the connection: NBIRTH, then a DBIRTH per ready device.
    void connected();
    // The connection is gone: nothing is published until connected() again.
    void disconnected();
    // One publishing period: births and deaths of devices whose readiness changed, and one DDATA per
    // device with the metrics that changed beyond the deadband.
    void tick();
    // An NCMD or DCMD arrived.
    void handleMessage(const std::string &topic, const std::string &payload);

private:
    struct Device {
        std::string id;
        DeviceSource *source = nullptr;
        std::uint64_t alias_base = 0;
        bool born = false;
        std::vector<Metric> published;  // values as last published, in birth order
    };

    void rebirth();
    void publishNodeBirth();
    void publishDeviceBirth(Device &device);
    void publishDeviceDeath(Device &device);
    void publishDeviceData(Device &device);
    sparkplug::Payload newPayload();
    void send(const std::string &message_type, const std::string &device_id,
              const sparkplug::Payload &payload);
    bool changed(const MetricValue &now, const MetricValue &before) const;
    void nodeCommand(const sparkplug::Payload &payload);
    void deviceCommand(const std::string &device_id, const sparkplug::Payload &payload);
    void deviceCommandMetric(Device &device, const sparkplug::Payload::Metric &metric);
    void refuse(const std::string &what, const std::string &why);

    NodeSettings settings;
    Publisher &publisher;
    Log warn;
    std::vector<Device> devices;
    bool online = false;
    std::uint8_t seq = 0;
    std::uint8_t bd_seq = 0;
    std::uint8_t next_bd_seq = 0;
};

}  // namespace gateway
