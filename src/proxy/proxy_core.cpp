/*
 * Holds the state shared by the proxy, its workers and the SDK callbacks: the robot selection and
 * per-robot scripts, the endpoint of the three clients (RPC, realtime, script), the last failure,
 * and the handshake between cancellation and emissions. Each group of state has its own mutex.
 * connect checks the address, claims the endpoint, then connects each client that is not yet
 * connected, in the order RPC, realtime, script, stopping at the first failure. Before each of
 * those client connects, prepareConnection resets the cache and clears the selection. Signals go
 * out through withOwner, which registers the emitting thread so that cancel can wait for it.
 */
#include "proxy_core.h"

#include <QDebug>

#include <algorithm>

#include "korvu_sdk/protocol.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "korvu_sdk/script_client.h"
#include "library_log.h"
#include "robot_proxy/realtime_robot_state.h"
#include "robot_proxy/robot_proxy.h"

namespace temla::korvu_sdk::detail
{

ProxyCore::ProxyCore(std::shared_ptr<RpcClient> rpc, std::shared_ptr<RtdeClient> rtde,
                     std::shared_ptr<ScriptClient> script)
    : rpc_client(std::move(rpc)), rtde_client(std::move(rtde)), script_client(std::move(script))
{
}

// The owner is set under owner_mutex, the same lock enterEmission and cancel use, so an emission
// sees either the bound proxy or nullptr.
void ProxyCore::attach(RobotProxy &proxy, const std::shared_ptr<RealtimeRobotState> &state)
{
    std::lock_guard<std::mutex> lock(owner_mutex);
    owner = &proxy;
    realtime_state = state;
}

QString ProxyCore::robotName() const
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    return QString::fromStdString(selection.name());
}

int ProxyCore::robotIndex() const
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    return selection.index();
}

bool ProxyCore::robotSelected() const
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    return robot_selected;
}

std::vector<std::string> ProxyCore::robotNames() const
{
    // cache() locks the weak pointer; the list is empty when no cache was attached or it is
    // already gone.
    const auto state = cache();
    return state ? state->getRobotNames() : std::vector<std::string>{};
}

RobotSelection::Outcome ProxyCore::select(int index)
{
    // The names are fetched before taking selection_mutex, so the cache call never runs under the
    // selection lock.
    const auto names = robotNames();
    std::lock_guard<std::mutex> lock(selection_mutex);
    const auto outcome = selection.select(names, index);
    // Only Changed sets the mark; other outcomes leave robot_selected as it was.
    if (outcome == RobotSelection::Outcome::Changed) {
        robot_selected = true;
    }
    return outcome;
}

int ProxyCore::clearSelection()
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    // Unlike forgetSelection, this keeps robot_selected and the recorded scripts.
    const int previous = selection.index();
    selection.clear();
    return previous;
}

void ProxyCore::forgetSelection()
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    selection.clear();
    robot_selected = false;
    scripts.clear();
}

void ProxyCore::recordScript(const std::string &script)
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    // insert replaces any script already kept for this index; with nothing selected the key is -1.
    scripts.insert(selection.index(), QString::fromStdString(script));
}

std::string ProxyCore::script() const
{
    std::lock_guard<std::mutex> lock(selection_mutex);
    // value() yields an empty QString for an index with no script, so the result is then an empty
    // string.
    return scripts.value(selection.index()).toStdString();
}

bool ProxyCore::loggedIn() const
{
    // All three clients must report a login; hasLogined additionally needs a selected robot.
    return rpc_client->hasLogined() && script_client->hasLogined() && rtde_client->hasLogined();
}

bool ProxyCore::hasLogined() const
{
    return loggedIn() && robotSelected();
}

namespace
{

constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

// Every server port derived from the base port is a TCP port, and there is an address to reach.
bool usableEndpoint(const QString &ip, int port)
{
    // The base port is shifted by every offset, so only the smallest and largest derived ports
    // need checking against 1..65535.
    const int lowest = port + std::min({kRpcPortOffset, kRealtimePortOffset, kScriptPortOffset});
    const int highest = port + std::max({kRpcPortOffset, kRealtimePortOffset, kScriptPortOffset});
    return !ip.isEmpty() && lowest >= kLowestPort && highest <= kHighestPort;
}

QString invalidAddressText(const QString &ip, int port)
{
    return QStringLiteral(
               "The address \"%1\" with base port %2 is invalid: the servers' ports must lie "
               "within %3 and %4")
        .arg(ip)
        .arg(port)
        .arg(kLowestPort)
        .arg(kHighestPort);
}

}  // namespace

void ProxyCore::fail(RobotProxy::Failure failure, int code, const QString &text)
{
    std::lock_guard<std::mutex> lock(error_mutex);
    last_error = RobotProxy::LastError{failure, code, text};
}

RobotProxy::LastError ProxyCore::lastError() const
{
    std::lock_guard<std::mutex> lock(error_mutex);
    return last_error;
}

// The endpoint is copied under the lock and the lock released before the blocking disconnect and
// connect.
int ProxyCore::reconnectRealtime()
{
    QString ip;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(endpoint_mutex);
        ip = endpoint_ip;
        port = endpoint_port;
    }
    rtde_client->disconnect();
    // A new realtime connection carries no subscriptions, so the flag is cleared before
    // reconnecting.
    realtime_subscribed = false;
    return rtde_client->connect(ip.toStdString(), port + kRealtimePortOffset);
}

bool ProxyCore::anyClientConnected() const
{
    return rpc_client->hasConnected() || rtde_client->hasConnected() || script_client->hasConnected();
}

bool ProxyCore::takeEndpoint(const QString &ip, int port)
{
    std::lock_guard<std::mutex> lock(endpoint_mutex);
    // Reconnecting to the same ip and port is allowed while clients are connected; only a
    // different endpoint is refused. Here fail takes error_mutex while endpoint_mutex is held.
    if (anyClientConnected() && (endpoint_ip != ip || endpoint_port != port)) {
        fail(RobotProxy::Failure::ConnectedElsewhere, RobotProxy::kConnectedElsewhere,
             QStringLiteral("Connected to %1:%2: disconnect before connecting to %3:%4")
                 .arg(endpoint_ip)
                 .arg(endpoint_port)
                 .arg(ip)
                 .arg(port));
        return false;
    }
    endpoint_ip = ip;
    endpoint_port = port;
    return true;
}

void ProxyCore::failConnect(int result, const char *server, const QString &ip, int port, int offset)
{
    // kConnectBadAddress gets the address text; any other result names the server and its derived
    // port.
    if (result == kConnectBadAddress) {
        fail(RobotProxy::Failure::BadAddress, result, invalidAddressText(ip, port));
        return;
    }
    fail(RobotProxy::Failure::ConnectFailed, result,
         QStringLiteral("The %1 server at %2:%3 cannot be reached")
             .arg(QLatin1String(server))
             .arg(ip)
             .arg(port + offset));
}

int ProxyCore::connect(const QString &ip, int port)
{
    if (!usableEndpoint(ip, port)) {
        RP_LOG_CRITICAL().nospace() << "Connect to " << ip << ":" << port << " FAILED: invalid address";
        fail(RobotProxy::Failure::BadAddress, kConnectBadAddress, invalidAddressText(ip, port));
        return kConnectBadAddress;
    }
    if (!takeEndpoint(ip, port)) {
        RP_LOG_CRITICAL().nospace() << "Connect to " << ip << ":" << port
                                    << " FAILED: connected to another address";
        return RobotProxy::kConnectedElsewhere;
    }
    const std::string address = ip.toStdString();
    int result = 0;
    if (!rpc_client->hasConnected()) {
        prepareConnection();
        result = rpc_client->connect(address, port + kRpcPortOffset);
        // For RPC only a negative result stops the connect; the realtime and script clients stop
        // on any nonzero result.
        if (result < 0) {
            RP_LOG_CRITICAL().nospace()
                << "Connected to RPC Server " << ip << ":" << port + kRpcPortOffset << " FAILED";
            failConnect(result, "RPC", ip, port, kRpcPortOffset);
            return result;
        }
        RP_LOG_INFO().nospace() << "Connected to RPC Server " << ip << ":" << port + kRpcPortOffset;
    }
    if (!rtde_client->hasConnected()) {
        prepareConnection();
        result = rtde_client->connect(address, port + kRealtimePortOffset);
        if (result != 0) {
            RP_LOG_CRITICAL().nospace().noquote()
                << "Connected to RTDE Server " << ip << ":" << port + kRealtimePortOffset << " FAILED";
            failConnect(result, "realtime", ip, port, kRealtimePortOffset);
            return result;
        }
        // A new realtime connection carries no channel yet.
        realtime_subscribed = false;
        RP_LOG_INFO().nospace().noquote()
            << "Connected to RTDE Server " << ip << ":" << port + kRealtimePortOffset;
    }
    if (!script_client->hasConnected()) {
        prepareConnection();
        result = script_client->connect(address, port + kScriptPortOffset);
        if (result != 0) {
            RP_LOG_CRITICAL().nospace().noquote()
                << "Connected to SCRIPT Server " << ip << ":" << port + kScriptPortOffset << " FAILED";
            failConnect(result, "script", ip, port, kScriptPortOffset);
            return result;
        }
        RP_LOG_INFO().nospace().noquote()
            << "Connected to SCRIPT Server " << ip << ":" << port + kScriptPortOffset;
    }
    // result holds the last attempted connect. If all three clients were already connected, it
    // stays 0 and connected is emitted again. If RPC returned a positive value and the other two
    // were already connected, nothing is emitted and that value is returned.
    if (result == 0) {
        // Re-arms claimLossReport so the next lost connection is reported once.
        loss_reported = false;
        // Through withOwner, so nothing is emitted once cancel has detached the proxy.
        withOwner([&](RobotProxy &proxy) { emit proxy.connected(ip, port); });
    }
    return result;
}

void ProxyCore::prepareConnection()
{
    if (auto state = cache()) {
        state->reset();
    }
    // A fresh connection starts with no robot selected: hasLogined() waits for the next selection.
    std::lock_guard<std::mutex> lock(selection_mutex);
    selection.clear();
    robot_selected = false;
}

bool ProxyCore::sleepPoll()
{
    // The interval is read on every sleep, so setPollInterval applies from the next sleep on.
    const auto interval = std::chrono::milliseconds(poll_interval_ms.load());
    std::unique_lock<std::mutex> lock(cancel_mutex);
    // The predicate makes the wait return at once if already cancelled; wait_for is true only when
    // cancelled, so the result is true when the full interval passed.
    return !cancel_cv.wait_for(lock, interval, [this] { return cancelled.load(); });
}

void ProxyCore::cancel()
{
    // First, so that a fill ending at the cancellation does not start the one waiting.
    cancelFills();
    {
        std::lock_guard<std::mutex> lock(cancel_mutex);
        // Setting the flag under cancel_mutex keeps a sleeper from checking the predicate and then
        // missing the notify.
        cancelled = true;
    }
    cancel_cv.notify_all();
    std::unique_lock<std::mutex> lock(owner_mutex);
    // From here enterEmission returns nullptr, so no new emission starts.
    owner = nullptr;
    const auto me = std::this_thread::get_id();
    // Waits until every entry belongs to this thread. For example, with emitting {A, B} and me A,
    // size 2 differs from count 1, so it waits; after B leaves, both are 1. This thread's own
    // emissions are not waited for.
    emissions_done.wait(lock, [&] { return emitting.size() == emitting.count(me); });
}

RobotProxy *ProxyCore::enterEmission()
{
    std::lock_guard<std::mutex> lock(owner_mutex);
    if (owner != nullptr) {
        // Registered only when there is an owner; withOwner creates no scope on nullptr, so every
        // leaveEmission matches an insert.
        emitting.insert(std::this_thread::get_id());
    }
    return owner;
}

void ProxyCore::leaveEmission()
{
    {
        std::lock_guard<std::mutex> lock(owner_mutex);
        // erase(find) removes a single entry, so a thread emitting from inside another emission
        // stays counted until its outermost one ends.
        emitting.erase(emitting.find(std::this_thread::get_id()));
    }
    emissions_done.notify_all();
}

}  // namespace temla::korvu_sdk::detail
