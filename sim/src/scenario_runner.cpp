/*
 * Plays a scenario's timed events against the running simulator on its asio io thread. prepare
 * builds, once, an index order sorted by time when options.events are not already in order. start
 * fixes the time origin and arms one steady_timer for the next event. Each wakeup runs the due
 * events, at most kEventsPerTurn of them, then reposts itself if more are already due, or rearms
 * the timer. run sends each event to the model, realtime, script or connection parts of
 * Simulator::Impl; applyScenario folds a parsed Scenario into SimulatorOptions.
 */
#include "scenario_runner.h"

#include <algorithm>
#include <chrono>
#include <numeric>

#include "korvu_wire/protocol.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{

using common_interface::RobotModeType;
using common_interface::SafetyModeType;
using korvu_wire::Json;

namespace
{
// Due events run per turn of the io thread before other work gets its turn.
constexpr size_t kEventsPerTurn = 256;

// Compares times only, so equal times count as unordered and stable sorts keep list order.
bool earlier(const ScenarioEvent &a, const ScenarioEvent &b)
{
    return a.at < b.at;
}
}  // namespace

void ScenarioRunner::prepare()
{
    // Guarded so that repeat calls keep the first order. When the events are already sorted, order
    // stays empty and event() indexes them directly.
    if (prepared) {
        return;
    }
    prepared = true;
    const auto &events = sim.options.events;
    if (!std::is_sorted(events.begin(), events.end(), earlier)) {
        order.resize(events.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&events](size_t a, size_t b) { return earlier(events[a], events[b]); });
    }
}

void ScenarioRunner::start()
{
    // Idempotent. origin is taken here, so an event at 2.5 is due 2.5 seconds after start.
    if (started) {
        return;
    }
    started = true;
    origin = SteadyClock::now();
    timer = std::make_unique<asio::steady_timer>(sim.io);
    armNext();
}

void ScenarioRunner::cancel()
{
    // The flag stops armNext and runDue from rearming. Cancelling the timer completes a pending
    // wait with an error code, so its handler skips runDue.
    cancelled = true;
    if (timer) {
        timer->cancel();
    }
}

void ScenarioRunner::clear()
{
    // Destroys the timer. start must not run again, since started stays true.
    timer.reset();
}

const ScenarioEvent &ScenarioRunner::event(size_t position) const
{
    // An empty order means the events are already in time order.
    return sim.options.events[order.empty() ? position : order[position]];
}

// Times are clamped to [0, kMaxEventSeconds] before conversion: a larger double would overflow the
// clock's integer count and come out in the past.
SteadyClock::time_point ScenarioRunner::dueTime(size_t position) const
{
    const double at = event(position).at;
    // Values at or below zero, NaN included, become 0. Example: 2.5 gives origin plus 2.5 s.
    const double seconds = at > 0.0 ? std::min(at, kMaxEventSeconds) : 0.0;
    return origin + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

void ScenarioRunner::armNext()
{
    if (cancelled || next >= sim.options.events.size()) {
        return;
    }
    timer->expires_at(dueTime(next));
    // armed counts outstanding waits. The handler decrements it whether the wait fired or was
    // cancelled.
    ++armed;
    // The handler holds a shared_ptr to the simulator, which keeps it alive until the handler
    // runs.
    timer->async_wait([self = sim.shared_from_this()](std::error_code ec) {
        --self->scenario.armed;
        if (!ec) {
            self->scenario.runDue();
        }
    });
}

void ScenarioRunner::runDue()
{
    // One now is used for the whole turn. Events that fall due during the turn wait for the next
    // turn or the timer.
    const auto now = SteadyClock::now();
    for (size_t ran = 0; ran < kEventsPerTurn && next < sim.options.events.size() && dueTime(next) <= now;
         ++ran) {
        // next is advanced before the event runs, so a throwing event is not replayed.
        run(event(next++));
    }
    if (cancelled) {
        return;
    }
    // Still due after the cap: the turn is posted again so that other io work interleaves.
    // Example: 600 events at 0 run in turns of 256, 256 and 88.
    if (next < sim.options.events.size() && dueTime(next) <= now) {
        asio::post(sim.io, [self = sim.shared_from_this()] { self->scenario.runDue(); });
        return;
    }
    armNext();
}

void ScenarioRunner::run(const ScenarioEvent &event)
{
    using Kind = ScenarioEvent::Kind;
    switch (event.kind) {
        case Kind::Message: {
            common_interface::RobotMsg message;
            // Milliseconds since the epoch, taken when the event runs, not when it was scheduled.
            message.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            message.code = event.code;
            message.level = event.level;
            message.source = sim.locked([&] {
                // Read under the lock. With no robots and no source, the source is empty.
                return event.source.value_or(sim.state.robots.empty() ? "" : sim.state.robots[0].model.name);
            });
            message.args = event.args;
            sim.realtime.distribute(message);
            break;
        }
        case Kind::RobotMode:
            sim.control(event.robot, [&event](RobotController &c) {
                c.forceRobotMode(static_cast<RobotModeType>(event.mode));
            });
            break;
        case Kind::SafetyMode:
            // Written directly under the lock, with no controller reaction; an index outside the
            // robot list is ignored.
            sim.locked([&] {
                if (event.robot >= 0 && static_cast<size_t>(event.robot) < sim.state.robots.size()) {
                    sim.state.robots[static_cast<size_t>(event.robot)].model.safety_mode =
                        static_cast<SafetyModeType>(event.mode);
                }
            });
            break;
        case Kind::Register:
            sim.locked([&] { sim.state.registers[event.name] = event.register_value; });
            break;
        case Kind::ScriptError:
            // Script errors and variable updates go out as notifications with their arguments in a
            // JSON array.
            sim.script.push(korvu_wire::kScriptErrorNotification, Json::array({event.text}));
            break;
        case Kind::VariableUpdate:
            sim.script.push(korvu_wire::kVariableUpdateNotification, Json::array({event.name, event.text}));
            break;
        case Kind::Drop:
            sim.connections.drop(event.drop);
            break;
        case Kind::Program:
            sim.script.runProgramLater(event.text);
            break;
        case Kind::Runtime:
            sim.script.programCommandLater(event.command);
            break;
        default:
            runControllerEvent(event);
            break;
    }
    // Every event is logged and followed by notifyChange, whatever its kind.
    sim.log("scenario event at " + std::to_string(event.at) + " s done");
    sim.notifyChange();
}

void ScenarioRunner::runControllerEvent(const ScenarioEvent &event)
{
    using Kind = ScenarioEvent::Kind;
    if (event.kind == Kind::Command) {
        // Brackets the call with advanceModel and flushOutbox, as RpcServer::handle does. Failures
        // are logged, not thrown, so a bad command does not stop the run. A command that returns
        // nothing is logged as null.
        const Json params = Json::parse(event.text);
        try {
            sim.realtime.advanceModel();
            Json answer =
                sim.locked([&] { return callCommand(sim.state, event.name, params); }).value_or(Json());
            sim.log("scenario command " + event.name + " answered " + answer.dump());
        } catch (const std::exception &e) {
            sim.log("scenario command " + event.name + " failed: " + e.what());
        }
        sim.realtime.flushOutbox();
        return;
    }
    sim.control(event.robot, [&event](RobotController &c) {
        switch (event.kind) {
            case Kind::ProtectiveStop:
                c.protectiveStop(event.code);
                break;
            case Kind::Collision:
                c.collision(event.code);
                break;
            case Kind::EmergencyStop:
                if (event.mode == static_cast<int>(SafetyModeType::Normal)) {
                    c.releaseEmergencyStop();
                } else {
                    c.emergencyStop(static_cast<SafetyModeType>(event.mode));
                }
                break;
            case Kind::Input:
                if (event.name == "analog") {
                    c.setAnalogInput(event.code, event.value);
                } else {
                    // Any bank name other than standard or tool maps to Configurable. A non-zero
                    // value means on.
                    c.setDigitalInput(event.name == "standard" ? DigitalBank::Standard
                                      : event.name == "tool"   ? DigitalBank::Tool
                                                               : DigitalBank::Configurable,
                                      event.code, event.value != 0.0);
                }
                break;
            default:
                c.pushJoints(event.joints);
                break;
        }
    });
}

// Works on a copy of options. If the file names any robots, they replace the whole list, with 6
// dof when dof is unset, and robot_count follows. user and password override only when present.
// events are always replaced, even by an empty list.
SimulatorOptions applyScenario(SimulatorOptions options, const Scenario &scenario)
{
    if (!scenario.robots.empty()) {
        options.robots.clear();
        for (size_t i = 0; i < scenario.robots.size(); ++i) {
            const ScenarioRobot &r = scenario.robots[i];
            RobotModel model = makeDefaultRobot(static_cast<int>(i), r.dof.value_or(6), r.name);
            if (r.type) {
                model.type = *r.type;
            }
            if (r.robot_mode) {
                model.robot_mode = static_cast<RobotModeType>(*r.robot_mode);
            }
            if (r.safety_mode) {
                model.safety_mode = static_cast<SafetyModeType>(*r.safety_mode);
            }
            model.has_enc_tick_count = r.enc_tick_count;
            options.robots.push_back(std::move(model));
        }
        options.robot_count = static_cast<int>(options.robots.size());
    }
    if (scenario.user) {
        options.user = *scenario.user;
    }
    if (scenario.password) {
        options.password = *scenario.password;
    }
    options.events = scenario.events;
    return options;
}

}  // namespace temla::korvu_sim
