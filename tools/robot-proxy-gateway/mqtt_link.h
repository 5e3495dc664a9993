#pragma once

#include <QObject>
#include <QTimer>

#include <mqtt/async_client.h>
#include <chrono>
#include <memory>
#include <string>

#include "config.h"
#include "gateway_core.h"

namespace gateway
{

// The gateway's connection to the broker through the Paho client. Each attempt registers the edge
// node's NDEATH (with the attempt's bdSeq) as the MQTT will; a refused attempt or a lost connection is
// retried with a growing delay. The client's callbacks, which run on Paho's threads, are handed to this
// object's thread queued, so that the edge node is only ever used there.
class MqttLink : public QObject, public Publisher
{
    Q_OBJECT

public:
    MqttLink(const GatewayConfig &config, QObject *parent = nullptr);
    // Drops the connection without waiting for the broker; the will then announces the node's death.
    ~MqttLink() override;
    MqttLink(const MqttLink &) = delete;
    MqttLink &operator=(const MqttLink &) = delete;

    // The edge node this link serves; set before start().
    void setCore(GatewayCore &node);
    // Starts connecting.
    void start();
    // A planned end: publishes the node's death, then disconnects (each step bounded).
    void stop();
    bool isConnected() const { return online; }

    void publish(const std::string &topic, const std::string &payload) override;

private:
    class ConnectListener;

    void attempt();
    void connectedToBroker();
    void connectionLost(const std::string &cause);
    void scheduleRetry();

    GatewayConfig config;
    GatewayCore *core = nullptr;
    // Declared before the client, which may still call it until the client is gone.
    std::unique_ptr<ConnectListener> listener;
    mqtt::async_client client;
    QTimer retry_timer;
    std::chrono::milliseconds retry_delay;
    bool online = false;
    bool stopping = false;
};

}  // namespace gateway
