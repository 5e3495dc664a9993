/*
 * Runs the broker connection: start() calls attempt(), which asks the core for a fresh will and
 * connects asynchronously. The ConnectListener and the Paho callbacks post each outcome to this
 * object's thread. There, connectedToBroker() subscribes the command topics and lets the core
 * publish its births, while connectionLost() informs the core and arms the retry timer. The online
 * flag gates publish(), so the core's messages are dropped while no connection stands. The
 * stopping flag, set by stop() and the destructor, ends further attempts and retries.
 */
#include "mqtt_link.h"

#include <QMetaObject>
#include <QPointer>

#include <mqtt/connect_options.h>
#include <mqtt/ssl_options.h>
#include <algorithm>
#include <utility>

#include "gateway_log.h"

// Defines the category that gateway_log.h declares; the other files log through that declaration.
Q_LOGGING_CATEGORY(gatewayLog, "robot_proxy.gateway")

namespace gateway
{
namespace
{

// The retry delay doubles after each scheduled retry and is capped: 250, 500, 1000, 2000, 4000,
// 4000 ms and so on, until a connection succeeds and resets it.
constexpr std::chrono::milliseconds kFirstRetryDelay{250};
constexpr std::chrono::milliseconds kLongestRetryDelay{4000};
constexpr std::chrono::seconds kKeepAlive{10};
constexpr std::chrono::seconds kConnectTimeout{5};
// Serves both as the disconnect timeout in milliseconds and as the bound on each wait in stop().
constexpr std::chrono::milliseconds kStopStepBound{1000};
// Commands are subscribed with QoS 1 so that a command sent while the link is busy is not dropped;
// births and data go out with QoS 0 (live state), the death with QoS 1 as the standard asks.
constexpr int kCommandQos = 1;
constexpr int kDataQos = 0;
constexpr int kDeathQos = 1;

std::string clientId(const GatewayConfig &config)
{
    // For example, group "cellA" and node "gw1" give "gateway.cellA.gw1"; the same configuration
    // always yields the same client id.
    return "gateway." + config.group + "." + config.node;
}

}  // namespace

// Paho reports the end of a connect attempt here, on its own thread.
class MqttLink::ConnectListener : public mqtt::iaction_listener
{
public:
    explicit ConnectListener(MqttLink &link) : link(&link) {}

    void on_success(const mqtt::token &) override
    {
        // The link is the context object, so connectedToBroker() runs on the link's thread rather
        // than on Paho's.
        QMetaObject::invokeMethod(
            link, [link = link] { link->connectedToBroker(); }, Qt::QueuedConnection);
    }
    void on_failure(const mqtt::token &token) override
    {
        // The token's return code goes into the text, because connectionLost() only receives a
        // string.
        const std::string cause =
            "connection refused or unreachable (code " + std::to_string(token.get_return_code()) + ")";
        QMetaObject::invokeMethod(
            link, [link = link, cause] { link->connectionLost(cause); }, Qt::QueuedConnection);
    }

private:
    QPointer<MqttLink> link;
};

MqttLink::MqttLink(const GatewayConfig &config, QObject *parent)
    : QObject(parent),
      config(config),
      listener(std::make_unique<ConnectListener>(*this)),
      client(config.broker, clientId(config)),
      retry_delay(kFirstRetryDelay)
{
    // Single shot: each timeout runs exactly one attempt(), and the next one is armed only by
    // scheduleRetry().
    retry_timer.setSingleShot(true);
    connect(&retry_timer, &QTimer::timeout, this, &MqttLink::attempt);
    QPointer<MqttLink> self(this);
    client.set_connection_lost_handler([self](const std::string &cause) {
        QMetaObject::invokeMethod(
            self,
            [self, cause] {
                if (self) {
                    // Paho may report an empty cause, which would otherwise leave the log line
                    // with nothing after the colon.
                    self->connectionLost(cause.empty() ? "connection lost" : cause);
                }
            },
            Qt::QueuedConnection);
    });
    client.set_message_callback([self](mqtt::const_message_ptr message) {
        QMetaObject::invokeMethod(
            self,
            [self, message] {
                // Messages that arrive before setCore() are dropped.
                if (self && self->core != nullptr) {
                    self->core->handleMessage(message->get_topic(), message->to_string());
                }
            },
            Qt::QueuedConnection);
    });
}

MqttLink::~MqttLink()
{
    // Set first, so callbacks already queued for this object fall through the stopping checks
    // instead of retrying.
    stopping = true;
    client.disable_callbacks();
    if (client.is_connected()) {
        try {
            // A timeout of 0 does not wait for the broker to acknowledge.
            client.disconnect(0);
        } catch (const mqtt::exception &) {
            // The process ends anyway; the will tells the consumers.
        }
    }
}

void MqttLink::setCore(GatewayCore &node)
{
    core = &node;
}

void MqttLink::start()
{
    attempt();
}

void MqttLink::attempt()
{
    // No core means there is no will to register, so nothing connects before setCore().
    if (stopping || core == nullptr) {
        return;
    }
    // Call this once per attempt: each call starts a new bdSeq, and the will and the later NBIRTH
    // must carry the same value.
    const std::string will = core->willForNextConnection();
    mqtt::connect_options_builder options;
    options.clean_session(true)
        .keep_alive_interval(kKeepAlive)
        .connect_timeout(kConnectTimeout)
        .will(mqtt::message(core->deathTopic(), will, kDeathQos, false));
    // Credentials are sent only when a user name is configured; the password alone is ignored.
    if (!config.broker_user.empty()) {
        options.user_name(config.broker_user).password(config.broker_password);
    }
    if (config.broker.rfind("ssl://", 0) == 0) {
        mqtt::ssl_options_builder ssl;
        if (!config.ca_file.empty()) {
            ssl.trust_store(config.ca_file);
        }
        options.ssl(ssl.finalize());
    }
    try {
        // The call returns at once and its outcome reaches the listener; a synchronous exception
        // is treated as a failed attempt, so it is retried too.
        client.connect(options.finalize(), nullptr, *listener);
    } catch (const mqtt::exception &e) {
        connectionLost(e.what());
    }
}

void MqttLink::connectedToBroker()
{
    if (stopping) {
        return;
    }
    qCInfo(gatewayLog).noquote() << "connected to" << QString::fromStdString(config.broker);
    // Set before the core is told, so publish() forwards the births that core->connected()
    // produces.
    online = true;
    retry_delay = kFirstRetryDelay;
    try {
        // Subscribed before the birth, so that a command answering the birth is not missed.
        for (const std::string &topic : core->commandTopics()) {
            client.subscribe(topic, kCommandQos);
        }
    } catch (const mqtt::exception &e) {
        // A failed subscription is only logged; the births still go out, but commands may not
        // arrive until the next connection.
        qCWarning(gatewayLog) << "subscribing to the commands failed:" << e.what();
    }
    core->connected();
}

void MqttLink::connectionLost(const std::string &cause)
{
    // Only a connection that had been up is reported to the core; a failed attempt never reached
    // connected().
    if (online) {
        qCWarning(gatewayLog).noquote() << "lost the broker:" << QString::fromStdString(cause);
        core->disconnected();
    } else {
        qCWarning(gatewayLog).noquote() << "cannot connect to" << QString::fromStdString(config.broker) << ":"
                                        << QString::fromStdString(cause);
    }
    online = false;
    scheduleRetry();
}

void MqttLink::scheduleRetry()
{
    // When two reports arrive for the same loss, such as a listener failure and a lost-connection
    // callback, only one attempt is armed and the delay doubles only once.
    if (stopping || retry_timer.isActive()) {
        return;
    }
    retry_timer.start(retry_delay);
    retry_delay = std::min(retry_delay * 2, kLongestRetryDelay);
}

void MqttLink::publish(const std::string &topic, const std::string &payload)
{
    // While offline, the core's births and data are discarded rather than queued.
    if (!online) {
        return;
    }
    try {
        client.publish(topic, payload.data(), payload.size(), kDataQos, false);
    } catch (const mqtt::exception &e) {
        qCDebug(gatewayLog) << "publishing failed:" << e.what();
    }
}

void MqttLink::stop()
{
    stopping = true;
    retry_timer.stop();
    if (!online || core == nullptr) {
        return;
    }
    // Cleared before the death goes out, so anything the core publishes from now on is dropped;
    // the death is sent on the client directly, bypassing publish().
    online = false;
    try {
        const std::string death = core->deathPayload();
        client.publish(core->deathTopic(), death.data(), death.size(), kDeathQos, false)
            ->wait_for(kStopStepBound);
        client.disconnect(static_cast<int>(kStopStepBound.count()))->wait_for(kStopStepBound);
    } catch (const mqtt::exception &e) {
        qCWarning(gatewayLog) << "disconnecting from the broker:" << e.what();
    }
    // Reached even when publishing or disconnecting threw, so the core always ends up offline.
    core->disconnected();
}

}  // namespace gateway
