#pragma once

// The session's copy of the selected robot's realtime values. The cache's frame observer writes it on
// the realtime client's thread (with the cache's mutex held, so one frame's values are copied together);
// the session thread drains the changes; snapshot() reads it from any thread. Only the feed's own mutex
// guards it, so a reader never waits for the cache (whose mutex a refresh may hold across requests).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "robot_proxy/robot_session.h"

namespace temla::korvu_sdk
{
class RealtimeRobotState;
struct RobotInfo;
}  // namespace temla::korvu_sdk

namespace temla::korvu_sdk::detail
{

// One change the session signals, in the order the frames showed them.
struct FeedChange {
    enum class Kind {
        RobotMode,
        SafetyMode,
        OperationalMode,
        RuntimeState,
        ProgramLine,
        SpeedFraction,
        Inputs,
        Outputs
    };
    Kind kind;
    int value = 0;        // the mode, state or line
    double fraction = 0;  // SpeedFraction
    IoBank bank = IoBank::Standard;
    std::uint64_t bits = 0;     // Inputs, Outputs: the bank's word
    std::uint64_t changed = 0;  // Inputs, Outputs: the bits that differ
};

// What the session thread takes from the feed at each wake-up.
struct FeedDrain {
    std::vector<FeedChange> changes;
    bool values_changed = false;        // a snapshot value other than sequence and received changed
    std::uint64_t frames_selected = 0;  // state frames since the robot was selected
};

class FrameFeed
{
public:
    // The period of the state channel and how many of them without a frame make the values stale.
    static std::chrono::steady_clock::duration statePeriod();
    static constexpr int kStalePeriods = 3;
    // Changes kept while the session thread does not drain; a full queue drops the oldest.
    static constexpr std::size_t kMaxPendingChanges = 4096;

    // wake is called on the frame thread, without the feed's mutex, when there is something to drain
    // and no wake-up is pending yet.
    explicit FrameFeed(std::function<void()> wake);

    // The frame observer: channel's frame was just decoded into the cache, whose mutex is held.
    void observe(RealtimeRobotState &cache, int channel);

    // Session thread: the robot whose frames count (-1: none); resets the count of frames since.
    void select(int index);
    // Session thread: stale until the next frame of the selected robot; the robot is deselected.
    void markLost();
    // Session thread: open() starts the sequence again.
    void reset();
    // Session thread: the joint target snapshots report (empty: the joint positions).
    void setJointTarget(std::vector<double> target);

    RobotSnapshot snapshot() const;
    FeedDrain drain();

private:
    void takeStateFrame(RealtimeRobotState &cache, const RobotInfo &record);
    void takeIoFrame(const RobotInfo &record);
    void push(FeedChange change);
    void fillSnapshot(RobotSnapshot &out) const;

    const std::function<void()> wake;
    mutable std::mutex mutex;
    int selected = -1;
    bool lost = true;
    bool wake_pending = false;
    bool values_changed = false;
    bool io_seen = false;
    std::uint64_t frames_selected = 0;
    RobotSnapshot latest;
    std::vector<double> joint_target;
    std::vector<FeedChange> changes;
};

}  // namespace temla::korvu_sdk::detail
