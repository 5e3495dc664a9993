/*
 * Records everything published under one Sparkplug group so that gateway tests can inspect it.
 * Each incoming message is split by its topic, decoded and appended to a log under one mutex.
 * DBIRTH and DDATA also update per-device alias and value tables, and a condition variable wakes
 * any waitFor caller. The connected handler adds a "(reconnected)" marker and subscribes again,
 * and orderViolation replays the log, treating those markers as resets. The destructor turns the
 * callbacks off before disconnecting, so no handler runs while members are being destroyed.
 */
#include "sparkplug_recorder.h"

#include <set>
#include <thread>

namespace gateway_test
{

using gateway::sparkplug::Payload;

SparkplugRecorder::SparkplugRecorder(const std::string &broker, std::string group)
    : group(std::move(group)), client(broker, "gateway-test-subscriber")
{
    // Runs on the client's callback thread; received takes the mutex itself, so it must not be
    // called with the lock held.
    client.set_message_callback([this](mqtt::const_message_ptr message) { received(std::move(message)); });
    client.set_connected_handler([this](const std::string &) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // orderViolation counts each of these markers as one subscriber connection and forgets
            // all births at it.
            log.push_back({"(reconnected)", {}, {}, std::chrono::steady_clock::now()});
        }
        // The lock is released before subscribing, and the result is not waited for here; connect
        // does its own waiting subscribe.
        client.subscribe("spBv1.0/" + this->group + "/#", 1);
    });
}

SparkplugRecorder::~SparkplugRecorder()
{
    // Must come first: a callback arriving during disconnect would otherwise touch the log and
    // maps while the object is torn down.
    client.disable_callbacks();
    try {
        client.disconnect(0)->wait_for(std::chrono::seconds(1));
    } catch (const mqtt::exception &) {
        // The broker may be gone already.
    }
}

bool SparkplugRecorder::connect(std::chrono::milliseconds timeout)
{
    // Clean session with automatic reconnect, retried between 100 and 500 ms; after each reconnect
    // the connected handler resubscribes.
    const auto options =
        mqtt::connect_options_builder()
            .clean_session(true)
            .automatic_reconnect(std::chrono::milliseconds(100), std::chrono::milliseconds(500))
            .finalize();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each attempt may itself wait a full timeout, so the total time can exceed the given timeout
    // by up to one attempt.
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            if (client.connect(options)->wait_for(timeout) && client.is_connected()) {
                // The connected handler subscribes as well; this waits for the broker's answer, so
                // that nothing published from now on is missed.
                return client.subscribe("spBv1.0/" + group + "/#", 1)->wait_for(timeout);
            }
        } catch (const mqtt::exception &) {
            // The pause happens only after a thrown error; a connect that merely timed out loops
            // again straight away.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return false;
}

void SparkplugRecorder::command(const std::string &node, const std::string &device, const std::string &metric,
                                bool value)
{
    Payload payload;
    payload.set_timestamp(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::system_clock::now().time_since_epoch())
                                                         .count()));
    auto *m = payload.add_metrics();
    m->set_name(metric);
    m->set_datatype(gateway::sparkplug::Boolean);
    m->set_boolean_value(value);
    // For group "g", node "n" and device "d" this gives "spBv1.0/g/DCMD/n/d"; with device empty it
    // gives "spBv1.0/g/NCMD/n".
    const std::string topic =
        "spBv1.0/" + group + (device.empty() ? "/NCMD/" + node : "/DCMD/" + node + "/" + device);
    const std::string bytes = payload.SerializeAsString();
    // QoS 1, not retained; the wait is bounded at 5 s and its outcome is not checked.
    client.publish(topic, bytes.data(), bytes.size(), 1, false)->wait_for(std::chrono::seconds(5));
}

void SparkplugRecorder::received(mqtt::const_message_ptr message)
{
    // spBv1.0/<group>/<type>/<node>[/<device>]
    const std::string &topic = message->get_topic();
    std::vector<std::string> parts;
    std::size_t start = 0;
    // For "spBv1.0/g/DDATA/n/d" this yields spBv1.0, g, DDATA, n, d; the last piece is taken when
    // find returns npos, so substr runs to the end.
    for (std::size_t slash = topic.find('/');; slash = topic.find('/', start)) {
        parts.push_back(topic.substr(start, slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    Received item;
    // Topics with too few levels get "?" as type; node messages have no fifth level and so an
    // empty device.
    item.type = parts.size() > 2 ? parts[2] : "?";
    item.device = parts.size() > 4 ? parts[4] : "";
    item.at = std::chrono::steady_clock::now();
    if (!item.payload.ParseFromString(message->to_string())) {
        // The renamed type matches none of the checks below, so an undecodable message changes no
        // tables and is reported by orderViolation as unexpected.
        item.type = "(undecodable " + item.type + ")";
    }
    std::lock_guard<std::mutex> lock(mutex);
    // A DBIRTH replaces the device's whole alias table and value set; DDATA resolves each metric
    // by alias and drops aliases the last birth did not declare. Node-level messages never touch
    // these tables.
    if (item.type == "DBIRTH") {
        aliases[item.device].clear();
        latest[item.device].clear();
        for (const auto &metric : item.payload.metrics()) {
            aliases[item.device][metric.alias()] = metric.name();
            latest[item.device][metric.name()] = metric;
        }
    } else if (item.type == "DDATA") {
        for (const auto &metric : item.payload.metrics()) {
            const auto name = aliases[item.device].find(metric.alias());
            if (name != aliases[item.device].end()) {
                latest[item.device][name->second] = metric;
            }
        }
    }
    // The item is logged after the tables are updated and still under the lock, so a woken waitFor
    // sees both in step.
    log.push_back(std::move(item));
    arrived.notify_all();
}

std::vector<Received> SparkplugRecorder::messages() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy, so callers can read it without holding the lock.
    return log;
}

bool SparkplugRecorder::waitFor(const std::function<bool(const std::vector<Received> &)> &condition,
                                std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked under the lock against the live log, first before any wait and
    // again after every wake-up.
    return arrived.wait_for(lock, timeout, [&] { return condition(log); });
}

std::optional<Payload::Metric> SparkplugRecorder::value(const std::string &device,
                                                        const std::string &metric) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto d = latest.find(device);
    if (d == latest.end() || d->second.count(metric) == 0) {
        return std::nullopt;
    }
    return d->second.at(metric);
}

std::string SparkplugRecorder::orderViolation() const
{
    // Works on a snapshot; messages arriving during the check are not seen.
    const std::vector<Received> all = messages();
    bool node_born = false;
    // Until the subscriber's second connection nothing can have been missed: every message of the node
    // must follow its NBIRTH.
    int connections = 0;
    std::uint64_t last_seq = 0;
    std::set<std::string> born;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Received &m = all[i];
        const std::string where = "message " + std::to_string(i) + " (" + m.type + " " + m.device + "): ";
        if (m.type == "(reconnected)" || m.type == "NDEATH") {
            connections += m.type == "(reconnected)" ? 1 : 0;
            node_born = false;
            born.clear();
            continue;
        }
        if (m.type == "NCMD" || m.type == "DCMD") {
            continue;
        }
        if (m.type == "NBIRTH") {
            if (m.payload.seq() != 0) {
                return where + "NBIRTH with seq " + std::to_string(m.payload.seq());
            }
            node_born = true;
            last_seq = 0;
            born.clear();
            continue;
        }
        if (!node_born) {
            if (connections <= 1) {
                return where + "before the node's birth";
            }
            continue;
        }
        // seq counts modulo 256: after 255 the next message must carry 0.
        if (!m.payload.has_seq() || m.payload.seq() != (last_seq + 1) % 256) {
            return where + "seq " + std::to_string(m.payload.seq()) + " after " + std::to_string(last_seq);
        }
        last_seq = m.payload.seq();
        if (m.type == "DBIRTH") {
            born.insert(m.device);
        } else if (m.type == "DDEATH") {
            born.erase(m.device);
        } else if (m.type == "DDATA" && born.count(m.device) == 0) {
            return where + "data before the device's birth";
        } else if (m.type != "DDATA") {
            return where + "unexpected message";
        }
    }
    return {};
}

std::size_t countOf(const std::vector<Received> &messages, const std::string &type, const std::string &device)
{
    std::size_t count = 0;
    for (const Received &m : messages) {
        // An empty device matches every message of the type.
        count += m.type == type && (device.empty() || m.device == device) ? 1 : 0;
    }
    return count;
}

long lastOf(const std::vector<Received> &messages, const std::string &type, const std::string &device)
{
    // A signed index so the loop can end at -1; an empty vector gives -1 at once.
    for (long i = static_cast<long>(messages.size()) - 1; i >= 0; --i) {
        const Received &m = messages[static_cast<std::size_t>(i)];
        if (m.type == type && (device.empty() || m.device == device)) {
            return i;
        }
    }
    return -1;
}

const Payload::Metric *metricNamed(const Payload &payload, const std::string &name)
{
    for (const auto &metric : payload.metrics()) {
        if (metric.name() == name) {
            // The pointer refers into the payload and is valid only while that payload lives and
            // is not changed.
            return &metric;
        }
    }
    return nullptr;
}

}  // namespace gateway_test
