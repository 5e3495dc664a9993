/*
 * Implements the Simulator facade over a shared Impl that owns the io thread, the servers, the
 * scenario runner and the controller state. Members that read or set model fields use locked() or
 * mutate() from any thread; members that touch io-thread objects go through runOnIo, which posts
 * and waits, or runs inline when stopped or already on the io thread. Each mutate() wakes
 * waitFor(), which retests its condition at least every 20 ms. start(), stop(), runProgram and
 * programCommand all hold lifecycle_mutex.
 */
#include "korvu_sim/simulator.h"

#include <algorithm>
#include <future>
#include <stdexcept>

#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{
namespace
{

using korvu_wire::Json;

// Given robots win; otherwise robot_count default robots, at least one, so a count of 0 or -3
// still yields one robot.
std::vector<RobotModel> robotsOf(const SimulatorOptions &options)
{
    std::vector<RobotModel> robots = options.robots;
    if (robots.empty()) {
        for (int i = 0; i < std::max(1, options.robot_count); ++i) {
            robots.push_back(makeDefaultRobot(i));
        }
    }
    return robots;
}

int sumOrSlot(const std::array<int, kServerCount> &counts, ServerKind kind)
{
    // All sums the three slots; any other kind indexes by its enum value, so it must be one of the
    // three servers.
    if (kind == ServerKind::All) {
        return counts[0] + counts[1] + counts[2];
    }
    return counts[slot(kind)];
}

bool eachAtLeast(const std::array<int, kServerCount> &counts, int n)
{
    // True only when every server, not the total, has reached n: counts {2,1,3} with n 2 give
    // false.
    return std::all_of(counts.begin(), counts.end(), [n](int c) { return c >= n; });
}

}  // namespace

// options is declared before state, so robotsOf() reads the moved-in options.
Simulator::Impl::Impl(SimulatorOptions opts)
    : options(std::move(opts)), state(makeControllerState(robotsOf(options))), manual(options.manual_stepping)
{
}

void Simulator::Impl::notifyChange() const
{
    // Taking change_mutex, which waitFor() holds while testing its condition, keeps a change from
    // being signalled between a waiter's test and its wait.
    std::lock_guard<std::mutex> lock(change_mutex);
    change_cv.notify_all();
}

void Simulator::Impl::log(const std::string &line) const
{
    if (options.log) {
        options.log(line);
    }
}

void Simulator::Impl::runOnIo(const std::function<void()> &task)
{
    // On the io thread itself without the lock: stop() holds it while it joins this thread.
    if (io.get_executor().running_in_this_thread()) {
        task();
        return;
    }
    {
        // running is read under lifecycle_mutex; once stopped there is no io thread, so the task
        // runs here.
        std::lock_guard<std::mutex> lock(lifecycle_mutex);
        if (!running) {
            task();
            return;
        }
    }
    std::promise<void> done;
    auto future = done.get_future();
    // task and done are captured by reference; the wait below keeps both alive until the handler
    // has finished.
    asio::post(io, [&task, &done] {
        task();
        done.set_value();
    });
    future.wait();
}

// Impl lives in a shared_ptr because the io thread and posted handlers hold copies of it through
// shared_from_this().
Simulator::Simulator(SimulatorOptions options) : impl(std::make_shared<Impl>(std::move(options))) {}

Simulator::~Simulator()
{
    stop();
}

void Simulator::start()
{
    std::lock_guard<std::mutex> lock(impl->lifecycle_mutex);
    if (impl->running) {
        return;
    }
    // restart() clears the stopped state a previous stop() left on the io_context.
    impl->io.restart();
    impl->connections.bind();
    impl->connections.startAccepting();
    impl->realtime.startClock();
    impl->script.startPrograms();
    // The scenario is sorted here, before the io thread runs; the work guard then keeps run() from
    // returning while no handler is queued.
    impl->scenario.prepare();
    impl->work.emplace(impl->io.get_executor());
    impl->thread = std::thread([impl = impl] { impl->io.run(); });
    impl->running = true;
}

void Simulator::stop()
{
    std::lock_guard<std::mutex> lock(impl->lifecycle_mutex);
    if (!impl->running) {
        return;
    }
    // Connections, scenario timers and the realtime clock are io-thread objects, so a posted
    // handler shuts them down; dropping the guard lets run() return once the remaining handlers
    // are done.
    asio::post(impl->io, [impl = impl] {
        impl->connections.close();
        impl->scenario.cancel();
        impl->realtime.stopClock();
        impl->work.reset();
    });
    impl->thread.join();
    // After the join no io handler runs, so the program thread, sessions and scenario are taken
    // down from this thread.
    impl->io.stop();
    impl->script.stopPrograms();
    impl->sessions.clear();
    impl->scenario.clear();
    impl->running = false;
    // Counts start from zero for the next start(), and mutate() wakes any waiter.
    impl->mutate([&] {
        impl->connection_counts = {};
        impl->login_counts = {};
    });
}

const std::string &Simulator::host() const
{
    return impl->options.host;
}
int Simulator::basePort() const
{
    return impl->base_port;
}
// Ports are fixed offsets from base_port, an atomic read without the lock.
int Simulator::rpcPort() const
{
    return impl->base_port + korvu_wire::kRpcPortOffset;
}
int Simulator::realtimePort() const
{
    return impl->base_port + korvu_wire::kRealtimePortOffset;
}
int Simulator::scriptPort() const
{
    return impl->base_port + korvu_wire::kScriptPortOffset;
}

std::vector<std::string> Simulator::robotNames() const
{
    return impl->locked([&] {
        std::vector<std::string> names;
        for (const auto &robot : impl->state.robots) {
            names.push_back(robot.model.name);
        }
        return names;
    });
}

RobotModel Simulator::robot(int index) const
{
    // at() throws std::out_of_range for a bad index, unlike updateRobot(), which ignores it.
    return impl->locked([&] { return impl->state.robots.at(static_cast<size_t>(index)).model; });
}

void Simulator::updateRobot(int index, const std::function<void(RobotModel &)> &change)
{
    impl->mutate([&] {
        // change runs under the non-recursive mutex, so it must not call members that lock it
        // again.
        if (index >= 0 && static_cast<size_t>(index) < impl->state.robots.size()) {
            change(impl->state.robots[static_cast<size_t>(index)].model);
        }
    });
}

void Simulator::setRobotMode(int index, common_interface::RobotModeType mode)
{
    // Mode changes go through the controller on the io thread and flush the messages it raises,
    // while setSafetyMode() only writes the model field.
    impl->control(index, [mode](RobotController &c) { c.forceRobotMode(mode); });
}

void Simulator::setSafetyMode(int index, common_interface::SafetyModeType mode)
{
    updateRobot(index, [mode](RobotModel &r) { r.safety_mode = mode; });
}

void Simulator::setRuntimeState(common_interface::RuntimeState state)
{
    impl->mutate([&] { impl->state.runtime_state = state; });
}

void Simulator::setRuntimeContext(int thread_id, int line_number)
{
    impl->mutate([&] { impl->state.runtime_context = {thread_id, line_number}; });
}

void Simulator::setModbusSignals(std::vector<std::string> names, std::vector<int32_t> values,
                                 std::vector<int32_t> errors)
{
    impl->mutate([&] {
        impl->state.modbus_names = std::move(names);
        impl->state.modbus_values = std::move(values);
        impl->state.modbus_errors = std::move(errors);
    });
}

void Simulator::setGripperStatuses(std::vector<common_interface::GripperStatus> statuses)
{
    impl->mutate([&] { impl->state.grippers = std::move(statuses); });
}

void Simulator::setRegister(const std::string &name, std::int64_t value)
{
    impl->mutate([&] { impl->state.registers[name] = value; });
}

void Simulator::clearRegister(const std::string &name)
{
    impl->mutate([&] { impl->state.registers.erase(name); });
}

void Simulator::setPnSlots(std::vector<std::vector<std::uint8_t>> slots)
{
    impl->mutate([&] { impl->state.pn_slots = std::move(slots); });
}

std::vector<std::vector<std::uint8_t>> Simulator::pnSlots() const
{
    return impl->locked([&] { return impl->state.pn_slots; });
}

std::vector<std::vector<std::uint8_t>> Simulator::eipTables() const
{
    return impl->locked([&] { return impl->state.eip_tables; });
}

int Simulator::command(const std::string &method, const std::string &params_json)
{
    Json params = Json::parse(params_json, nullptr, false);
    int answer = 0;
    std::string error;
    // The mutate() lambda throws for an unknown method; the lock_guard releases the mutex and
    // waiters are not woken.
    impl->runOnIo([&] {
        try {
            impl->mutate([&] {
                auto result = callCommand(impl->state, method, params);
                if (!result) {
                    throw RpcError(korvu_wire::kErrMethodNotFound, "no command " + method);
                }
                answer = korvu_wire::asInt32(*result);
            });
        } catch (const std::exception &e) {
            // Caught inside the task so the error crosses back to the calling thread instead of
            // escaping on the io thread; the outbox is flushed either way.
            error = e.what();
        }
        impl->realtime.flushOutbox();
    });
    if (!error.empty()) {
        // A failure caught above surfaces here as std::invalid_argument naming the method.
        throw std::invalid_argument("korvu_sim: " + method + ": " + error);
    }
    return answer;
}

std::vector<double> Simulator::jointPositions(int index) const
{
    return impl->locked([&] { return impl->state.robots.at(static_cast<size_t>(index)).joints.q; });
}

bool Simulator::isSteady(int index) const
{
    return impl->locked([&] {
        auto &robot = impl->state.robots.at(static_cast<size_t>(index));
        // A temporary controller over the locked state gives the answer; it lives only inside the
        // lock.
        return RobotController(impl->state, robot).isSteady();
    });
}

bool Simulator::waitForSteady(int index, std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return isSteady(index); }, timeout);
}

bool Simulator::waitForRobotMode(int index, common_interface::RobotModeType mode,
                                 std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return robot(index).robot_mode == mode; }, timeout);
}

void Simulator::protectiveStop(int index, int cause_code)
{
    impl->control(index, [cause_code](RobotController &c) { c.protectiveStop(cause_code); });
}

void Simulator::collision(int index, int joint)
{
    impl->control(index, [joint](RobotController &c) { c.collision(joint); });
}

void Simulator::emergencyStop(int index, common_interface::SafetyModeType which)
{
    impl->control(index, [which](RobotController &c) { c.emergencyStop(which); });
}

void Simulator::releaseEmergencyStop(int index)
{
    impl->control(index, [](RobotController &c) { c.releaseEmergencyStop(); });
}

void Simulator::setSlowDown(int index, int level, int percent)
{
    impl->control(index, [level, percent](RobotController &c) { c.setSlowDown(level, percent); });
}

bool Simulator::pushJoints(int index, const std::vector<double> &q)
{
    bool moved = false;
    // moved stays false when index is out of range, since control() then skips the action.
    impl->control(index, [&](RobotController &c) { moved = c.pushJoints(q); });
    return moved;
}

void Simulator::injectMessage(const common_interface::RobotMsg &message)
{
    injectMessages({message});
}

void Simulator::injectMessages(const std::vector<common_interface::RobotMsg> &messages)
{
    // Messages reach the realtime server in the given order, in one handler for the whole batch.
    impl->runOnIo([&] {
        for (const auto &m : messages) {
            impl->realtime.distribute(m);
        }
    });
}

std::vector<std::string> Simulator::receivedScripts() const
{
    // A copy, oldest first, of the scripts receive() still keeps after trimming.
    return impl->locked([&] { return std::vector<std::string>(impl->scripts.begin(), impl->scripts.end()); });
}

void Simulator::sendScriptError(const std::string &text)
{
    // Notifications go through the io thread because sessions belong to it.
    impl->runOnIo([&] { impl->script.push(korvu_wire::kScriptErrorNotification, Json::array({text})); });
}

void Simulator::sendScriptError2(const std::string &first, const std::string &second)
{
    impl->runOnIo([&] {
        impl->script.push(korvu_wire::kScriptError2Notification, Json::array({first, second}));
    });
}

void Simulator::sendVariableUpdate(const std::string &name, const std::string &value)
{
    impl->runOnIo([&] {
        impl->script.push(korvu_wire::kVariableUpdateNotification, Json::array({name, value}));
    });
}

void Simulator::dropConnections(ServerKind kind)
{
    impl->runOnIo([&] { impl->connections.drop(kind); });
}

void Simulator::refuseLogins(bool refuse)
{
    // These flags and maps are read by the servers under the same lock; mutate() also wakes
    // waiters.
    impl->mutate([&] { impl->refuse_logins = refuse; });
}

void Simulator::failMethod(const std::string &method, int code, const std::string &message)
{
    impl->mutate([&] { impl->failures[method] = {code, message}; });
}

void Simulator::stallMethod(const std::string &method, std::chrono::milliseconds delay)
{
    impl->mutate([&] { impl->stalls[method] = delay; });
}

void Simulator::clearMethodFaults()
{
    impl->mutate([&] {
        impl->failures.clear();
        impl->stalls.clear();
    });
}

void Simulator::pauseStreaming()
{
    impl->mutate([&] { impl->paused = true; });
}

void Simulator::resumeStreaming()
{
    impl->mutate([&] { impl->paused = false; });
}

void Simulator::setManualStepping(bool manual)
{
    impl->mutate([&] {
        impl->manual = manual;
        impl->last_advance = SteadyClock::now();
    });
}

void Simulator::step()
{
    impl->runOnIo([&] { impl->realtime.step(); });
}

std::uint64_t Simulator::framesSent() const
{
    return impl->locked([&] { return impl->frames_sent; });
}

std::size_t Simulator::bufferedInputBytes() const
{
    // Read without the simulator's lock; the scenario count is an atomic.
    return impl->connections.bufferedInput();
}

std::size_t Simulator::armedScenarioEvents() const
{
    return impl->scenario.armedEvents();
}

int Simulator::heldAnswers() const
{
    return impl->connections.heldAnswers();
}

int Simulator::callCount(const std::string &method) const
{
    return impl->locked([&] {
        auto it = impl->call_counts.find(method);
        return it == impl->call_counts.end() ? 0 : it->second;
    });
}

void Simulator::resetCallCounts()
{
    // locked() rather than mutate(): waiters are not woken and see the reset at their next 20 ms
    // retest.
    impl->locked([&] { impl->call_counts.clear(); });
}

int Simulator::connectionCount(ServerKind kind) const
{
    return impl->locked([&] { return sumOrSlot(impl->connection_counts, kind); });
}

int Simulator::loginCount(ServerKind kind) const
{
    return impl->locked([&] { return sumOrSlot(impl->login_counts, kind); });
}

bool Simulator::waitForClients(int n, std::chrono::milliseconds timeout) const
{
    // n connections on each of the three servers, not n in total.
    return waitFor([&] { return impl->locked([&] { return eachAtLeast(impl->connection_counts, n); }); },
                   timeout);
}

bool Simulator::waitForLogins(int n, std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return impl->locked([&] { return eachAtLeast(impl->login_counts, n); }); }, timeout);
}

bool Simulator::waitForScripts(size_t n, std::chrono::milliseconds timeout) const
{
    // receivedScripts() takes the model lock while waitFor() holds change_mutex; mutate() takes
    // the two one after the other, never together, so no reversed order arises.
    return waitFor([&] { return receivedScripts().size() >= n; }, timeout);
}

bool Simulator::waitForCallCount(const std::string &method, int n, std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return callCount(method) >= n; }, timeout);
}

bool Simulator::waitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout) const
{
    // The deadline is fixed once; a zero timeout still tests the condition once.
    const auto deadline = SteadyClock::now() + timeout;
    std::unique_lock<std::mutex> lock(impl->change_mutex);
    while (true) {
        if (condition()) {
            return true;
        }
        if (SteadyClock::now() >= deadline) {
            return false;
        }
        // Waking at least every 20 ms catches changes that did not notify; with a 50 ms timeout
        // the waits end near 20, 40 and 50 ms.
        impl->change_cv.wait_until(lock,
                                   std::min(deadline, SteadyClock::now() + std::chrono::milliseconds(20)));
    }
}

bool Simulator::runProgram(const std::string &text)
{
    // Held so that the program thread does not end while it works for the caller.
    std::lock_guard<std::mutex> lock(impl->lifecycle_mutex);
    // Before start() or after stop() the program runs on this thread.
    return impl->script.runProgram(text);
}

int Simulator::programCommand(ProgramCommand command)
{
    std::lock_guard<std::mutex> lock(impl->lifecycle_mutex);
    return impl->script.programCommand(command);
}

common_interface::RuntimeState Simulator::runtimeState() const
{
    return impl->locked([&] { return impl->state.runtime_state; });
}

bool Simulator::waitForRuntimeState(common_interface::RuntimeState state,
                                    std::chrono::milliseconds timeout) const
{
    return waitFor([&] { return runtimeState() == state; }, timeout);
}

}  // namespace temla::korvu_sim
