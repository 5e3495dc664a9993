// The realtime subscriptions of the cache and the decoding of their frames into the robot records.
#include <exception>

#include <QDebug>
#include <QString>

#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "library_log.h"
#include "realtime_channels.h"
#include "robot_proxy/realtime_robot_state.h"
#include "robot_selection.h"

namespace temla
{
namespace korvu_sdk
{

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{

// Frames arrive on the realtime client's thread; a frame that cannot be decoded is dropped here
// so that nothing is thrown into the client.
template <typename Handler>
void deliver(const char *channel, Handler &&handle)
{
    try {
        handle();
    } catch (const std::exception &e) {
        // Catching here keeps one bad frame from stopping later deliveries on the same channel.
        RP_LOG_WARNING() << "Realtime frame of channel" << channel << "dropped:" << e.what();
    } catch (...) {
        // Also catches exceptions that do not derive from std::exception, so nothing escapes into
        // the realtime client.
        RP_LOG_WARNING() << "Realtime frame of channel" << channel << "dropped";
    }
}

}  // namespace

int RealtimeRobotState::configSubscribe()
{
    // Without a realtime client nothing is subscribed and the call reports success.
    if (!rtde_client) {
        return 0;
    }
    // The robot count is taken once, here, and captured by each handler. Robots named later are
    // not decoded until the subscriptions are set up again.
    const int robot_count = static_cast<int>(getRobotNames().size());
    const auto maps = rtde_client->getOutputMaps();
    auto request = [&](const detail::ChannelTable &table) {
        detail::ChannelTopics topics = detail::topicsOf(table, robot_count, maps);
        const int channel = rtde_client->setTopic(false, topics.names, table.rate_hz, table.channel);
        // listed says which robots' optional topics the server offered. Only the state channel's
        // handler keeps it, and the other handlers pass an empty vector, so their optional topics
        // are never popped.
        return std::make_pair(channel, std::move(topics.listed));
    };

    // The first failure is the result: a channel the server did not give (setTopic's negative result),
    // else a subscription the client refused. The other channels are still asked for.
    int failure = 0;
    const auto note = [&failure](int channel, int subscribed) {
        if (failure == 0) {
            // A negative channel from setTopic takes precedence over that channel's subscribe
            // result. After the first nonzero value, later failures are ignored.
            failure = channel < 0 ? channel : subscribed;
        }
        return subscribed;
    };

    const auto state = request(detail::stateChannel());
    const int subscribed = note(
        state.first,
        rtde_client->subscribe(state.first, [this, robot_count, listed = state.second](InputParser &parser) {
            deliver("0", [&] { handleStateFrame(parser, robot_count, listed); });
        }));
    // Only a failed state-channel subscription is logged as critical. Failures on the other
    // channels appear only in the returned value.
    if (subscribed != 0) {
        RP_LOG_CRITICAL() << "Subscribe to realtime state FAILED";
    }
    const int electrical = request(detail::electricalChannel()).first;
    note(electrical, rtde_client->subscribe(electrical, [this, robot_count](InputParser &parser) {
        deliver("1", [&] { handleElectricalFrame(parser, robot_count); });
    }));
    const int io = request(detail::ioChannel()).first;
    note(io, rtde_client->subscribe(io, [this, robot_count](InputParser &parser) {
        deliver("2", [&] { handleIoFrame(parser, robot_count); });
    }));
    const int gripper = request(detail::gripperChannel()).first;
    note(gripper, rtde_client->subscribe(gripper, [this](InputParser &parser) {
        deliver("3", [&] { handleGripperFrame(parser); });
    }));
    return failure;
}

// Robots beyond the slots are decoded into the shared overflow_record, so their values are still
// popped and later robots' blocks stay aligned with the frame. Negative indices are never passed,
// because decodeFrame counts up from 0.
RobotInfo &RealtimeRobotState::frameTarget(int index)
{
    return index < kRobotSlots ? robot_infos[index] : overflow_record;
}

bool RealtimeRobotState::clientsConnected() const
{
    return rtde_client && rtde_client->hasConnected() && rpc_client && rpc_client->hasConnected();
}

void RealtimeRobotState::handleStateFrame(InputParser &parser, int robot_count,
                                          const std::vector<bool> &enc_tick_offered)
{
    // The lock is taken before the closing check. The destructor sets closing before it
    // disconnects, so a handler that got the mutex in that window writes nothing.
    Lock lock(state_mutex);
    if (closing) {
        return;
    }
    detail::decodeFrame(
        detail::stateChannel(), parser, robot_count, enc_tick_offered,
        [this](detail::GlobalValue value, detail::FrameGlobals &globals) {
            // The signal is emitted while the mutex is held, and only when the state differs from
            // the cached one.
            if (value == detail::GlobalValue::RuntimeState && globals.runtime_state != runtime_state) {
                runtime_state = globals.runtime_state;
                emit runtimeStateChanged(runtime_state);
            } else if (value == detail::GlobalValue::RuntimeContext && globals.runtime_context.size() >= 2) {
                thread_id = globals.runtime_context[0];
                line_number = globals.runtime_context[1];
            }
        },
        [this](int index) -> RobotInfo & { return frameTarget(index); },
        [this](int index, const detail::RobotFrame &block) {
            // Modes of robots decoded into overflow_record are dropped.
            if (index < kRobotSlots) {
                settleModes(index, block.robot_mode, block.safety_mode);
            }
        });
    // Runs after decoding, so the track callback sees this frame's joint positions and TCP pose.
    tickTrack();
    notifyFrameObserver(detail::stateChannel().channel);
}

void RealtimeRobotState::settleModes(int index, RobotModeType frame_robot_mode,
                                     SafetyModeType frame_safety_mode)
{
    // While either client is not connected, the frame's modes are replaced by NoController and
    // Undefined, and the record moves to those values with the usual signals.
    if (!clientsConnected()) {
        frame_safety_mode = SafetyModeType::Undefined;
        frame_robot_mode = RobotModeType::NoController;
    }
    RobotInfo &info = robot_infos[index];
    // The safety mode is settled before the robot mode and emits on its own change, even when the
    // robot mode is unchanged.
    if (frame_safety_mode != info.safety_mode) {
        info.safety_mode = frame_safety_mode;
        emit safetyModeChanged(index, frame_safety_mode);
    }
    const RobotModeType old_mode = info.robot_mode;
    if (old_mode == frame_robot_mode) {
        return;
    }
    // Runs before the record's robot_mode is overwritten, so the refresh code still sees the old
    // mode in the record.
    refreshForTransition(index, old_mode, frame_robot_mode);
    info.robot_mode = frame_robot_mode;
    emit robotModeChanged(index, frame_robot_mode);
}

void RealtimeRobotState::refreshForTransition(int index, RobotModeType old_mode, RobotModeType new_mode)
{
    // A move into Running refreshes gravity, and also the login information if the robot was
    // Disconnected. Any other move out of Disconnected refreshes only the login information.
    // PowerOn to Idle triggers the power-on refresh, and every other transition refreshes nothing.
    if (new_mode == RobotModeType::Running) {
        updateGravity(index);
        if (old_mode == RobotModeType::Disconnected) {
            updateRobotInformationOnLogin();
        }
    } else if (old_mode == RobotModeType::Disconnected) {
        updateRobotInformationOnLogin();
    } else if (old_mode == RobotModeType::PowerOn && new_mode == RobotModeType::Idle) {
        updateRobotInformationOnPoweron(index);
    }
}

void RealtimeRobotState::tickTrack()
{
    // Counting stops one past the period: without a callback the tick never fires, and the counter
    // cannot overflow.
    if (track_period <= 0 || track_counter > track_period) {
        return;
    }
    ++track_counter;
    // Without a callback the counter stops at the period. With a period of 5 it climbs to 5, then
    // 6, and the check above halts it there. With a callback it fires at 5 and restarts from 0.
    if (track_counter != track_period || !track_callback) {
        return;
    }
    track_counter = 0;
    const int selected = selection->index();
    // With no valid selection the callback gets robot 0's record.
    const RobotInfo &info =
        robot_infos[static_cast<unsigned>(selected) < static_cast<unsigned>(kRobotSlots) ? selected : 0];
    // A copy, because the callback may stop or replace the recording while it runs.
    const TrackCallback callback = track_callback;
    try {
        callback(info.joint_positions, info.tcp_pose);
    } catch (const std::exception &e) {
        RP_LOG_WARNING() << "Track record callback failed:" << e.what();
    } catch (...) {
        RP_LOG_WARNING() << "Track record callback failed";
    }
}

void RealtimeRobotState::handleElectricalFrame(InputParser &parser, int robot_count)
{
    Lock lock(state_mutex);
    if (closing) {
        return;
    }
    // An empty listed vector means no optional topics are popped on this channel, and no globals
    // or modes are settled.
    detail::decodeFrame(
        detail::electricalChannel(), parser, robot_count, {},
        [](detail::GlobalValue, detail::FrameGlobals &) {},
        [this](int index) -> RobotInfo & { return frameTarget(index); },
        [](int, const detail::RobotFrame &) {});
    notifyFrameObserver(detail::electricalChannel().channel);
}

void RealtimeRobotState::handleIoFrame(InputParser &parser, int robot_count)
{
    Lock lock(state_mutex);
    if (closing) {
        return;
    }
    detail::decodeFrame(
        detail::ioChannel(), parser, robot_count, {},
        [this](detail::GlobalValue value, detail::FrameGlobals &globals) {
            // The vectors are moved out of the thread-local globals. decodeFrame reads each global
            // again before settling it, so the moved-from vectors are never exposed.
            if (value == detail::GlobalValue::ModbusSignalValues) {
                modbus_signal_values = std::move(globals.modbus_signal_values);
            } else if (value == detail::GlobalValue::ModbusSignalErrors) {
                modbus_signal_errors = std::move(globals.modbus_signal_errors);
            }
        },
        [this](int index) -> RobotInfo & { return frameTarget(index); },
        [](int, const detail::RobotFrame &) {});
    notifyFrameObserver(detail::ioChannel().channel);
}

void RealtimeRobotState::handleGripperFrame(InputParser &parser)
{
    Lock lock(state_mutex);
    if (closing) {
        return;
    }
    // A robot count of 0 means only the global topics are read from this frame.
    detail::decodeFrame(
        detail::gripperChannel(), parser, 0, {},
        [this](detail::GlobalValue, detail::FrameGlobals &globals) {
            // Whichever global was read, the gripper statuses are moved into the cache.
            gripper_statuses = std::move(globals.gripper_statuses);
        },
        [this](int index) -> RobotInfo & { return frameTarget(index); },
        [](int, const detail::RobotFrame &) {});
    notifyFrameObserver(detail::gripperChannel().channel);
}

void RealtimeRobotState::setFrameObserver(std::function<void(int channel)> observer)
{
    Lock lock(state_mutex);
    frame_observer = std::move(observer);
}

void RealtimeRobotState::notifyFrameObserver(int channel)
{
    // This runs with the cache's mutex held, on the realtime client's thread, after every decoded
    // frame of any channel.
    if (!frame_observer) {
        return;
    }
    try {
        frame_observer(channel);
    } catch (const std::exception &e) {
        // Only std::exception is caught here. Anything else propagates to deliver, which drops the
        // rest of the frame silently after logging.
        RP_LOG_WARNING() << "Frame observer failed:" << e.what();
    }
}

}  // namespace korvu_sdk
}  // namespace temla
