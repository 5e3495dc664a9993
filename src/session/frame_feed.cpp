/*
 * Keeps the feed's own copy of the selected robot's realtime values and queues the mode, state,
 * line, speed and I/O changes it finds in them. observe() runs on the frame thread and hands each
 * state or I/O frame to takeStateFrame or takeIoFrame. It wakes the session at most once until
 * drain() clears wake_pending. The session thread steers the feed with select, markLost, reset and
 * setJointTarget and collects the queued changes with drain(). snapshot() copies the values out
 * and judges them stale from the time of the last state frame.
 */
#include "frame_feed_p.h"

#include <utility>

#include "state/realtime_channels.h"
#include "state/realtime_robot_state_p.h"

namespace temla::korvu_sdk::detail
{

namespace
{

using Lock = std::lock_guard<std::mutex>;

// Packs the first 64 entries of a bit vector into a word, entry b becoming bit b; later entries
// are dropped and an empty vector gives 0. Example: {true, false, true} gives 0b101 = 5.
std::uint64_t wordOf(const std::vector<bool> &bits)
{
    std::uint64_t word = 0;
    const std::size_t count = bits.size() < 64 ? bits.size() : 64;
    for (std::size_t b = 0; b < count; ++b) {
        if (bits[b]) {
            word |= std::uint64_t{1} << b;
        }
    }
    return word;
}

// Assigns value to field; true when it differed. Vectors keep their capacity, so a steady stream
// allocates nothing.
template <typename T>
bool assign(T &field, const T &value)
{
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

// Converts the state channel's rate into a clock duration; at 500 Hz it is 1.0 / 500 = 0.002 s, so
// the stale limit below is 3 × 2 ms = 6 ms.
std::chrono::steady_clock::duration FrameFeed::statePeriod()
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / stateChannel().rate_hz));
}

FrameFeed::FrameFeed(std::function<void()> wake) : wake(std::move(wake)) {}

// When the cache yields no record for the selected index, the frame changes nothing and wakes no
// one; channels other than state and I/O are ignored the same way.
void FrameFeed::observe(RealtimeRobotState &cache, int channel)
{
    bool wake_now = false;
    {
        Lock lock(mutex);
        const RobotInfo *record = writerOf(cache).recordOf(selected);
        if (record == nullptr) {
            return;
        }
        if (channel == stateChannel().channel) {
            takeStateFrame(cache, *record);
        } else if (channel == ioChannel().channel) {
            takeIoFrame(*record);
        } else {
            return;
        }
        // Every state frame wakes the session (at most one wake-up pending): it watches for silence and
        // judges the commands by the latest frame.
        wake_now = !wake_pending;
        wake_pending = true;
    }
    // wake runs after the feed's mutex is released, so a handler that calls drain() or snapshot()
    // does not block on it.
    if (wake_now) {
        wake();
    }
}

// sequence and received advance on every frame but do not count as a value change. changed starts
// as lost, so the first frame after markLost() or reset() reports values_changed even when every
// value is identical.
void FrameFeed::takeStateFrame(RealtimeRobotState &cache, const RobotInfo &record)
{
    RobotSnapshot &s = latest;
    ++s.sequence;
    ++frames_selected;
    s.received = std::chrono::steady_clock::now();
    bool changed = lost;
    lost = false;
    changed |= assign(s.joint_positions, record.joint_positions);
    changed |= assign(s.joint_speeds, record.joint_speeds);
    changed |= assign(s.joint_currents, record.joint_currents);
    changed |= assign(s.tcp_pose, record.tcp_pose);
    changed |= assign(s.tcp_speed, record.tcp_speed);
    changed |= assign(s.tool_pose, record.tool_pose);
    using Kind = FeedChange::Kind;
    // The modes, runtime state, program line and speed fraction are reported only as FeedChange
    // entries, pushed in the order they appear here; they do not feed changed.
    if (assign(s.robot_mode, record.robot_mode)) {
        push({Kind::RobotMode, static_cast<int>(record.robot_mode)});
    }
    if (assign(s.safety_mode, record.safety_mode)) {
        push({Kind::SafetyMode, static_cast<int>(record.safety_mode)});
    }
    // The snapshot stores the cast enum, while the change carries the raw int from the record.
    if (assign(s.operational_mode,
               static_cast<common_interface::OperationalModeType>(record.operational_mode))) {
        push({Kind::OperationalMode, record.operational_mode});
    }
    // Runtime state and program line come from the cache itself rather than the record; the caller
    // holds the cache's mutex, so they belong to the same frame.
    const common_interface::RuntimeState runtime = cache.getRuntimeState();
    if (assign(s.runtime_state, runtime)) {
        push({Kind::RuntimeState, static_cast<int>(runtime)});
    }
    const int line = cache.getLineNumber();
    if (assign(s.program_line, line)) {
        push({Kind::ProgramLine, line});
    }
    if (assign(s.speed_fraction, record.speed_fraction)) {
        FeedChange change{Kind::SpeedFraction};
        change.fraction = record.speed_fraction;
        push(change);
    }
    values_changed = values_changed || changed;
}

// For each bank both words are compared with the previous ones. Example: old outputs 0b0101, new
// 0b0110 push an Outputs change with bits 0b0110 and changed 0b0011.
void FrameFeed::takeIoFrame(const RobotInfo &record)
{
    const IoWords inputs = {wordOf(record.standard_digital_input_bits),
                            wordOf(record.tool_digital_input_bits),
                            wordOf(record.configurable_digital_input_bits)};
    const IoWords outputs = {wordOf(record.standard_digital_output_bits),
                             wordOf(record.tool_digital_output_bits),
                             wordOf(record.configurable_digital_output_bits)};
    for (std::size_t bank = 0; bank < kIoBanks; ++bank) {
        const auto report = [&](FeedChange::Kind kind, std::uint64_t old_word, std::uint64_t word) {
            // The first I/O frame sets the words without reporting a change from the default zeros.
            if (old_word != word && io_seen) {
                FeedChange change{kind};
                change.bank = static_cast<IoBank>(bank);
                change.bits = word;
                change.changed = old_word ^ word;
                push(change);
            }
        };
        report(FeedChange::Kind::Inputs, latest.digital_inputs[bank], inputs[bank]);
        report(FeedChange::Kind::Outputs, latest.digital_outputs[bank], outputs[bank]);
    }
    // This test runs before latest is overwritten, because it needs the old words; a first I/O
    // frame with set bits counts as a value change even though it pushes no FeedChange.
    values_changed = values_changed || latest.digital_inputs != inputs || latest.digital_outputs != outputs;
    latest.digital_inputs = inputs;
    latest.digital_outputs = outputs;
    io_seen = true;
}

// Keeps at most kMaxPendingChanges entries; once full, each new change erases the front, so a
// session that does not drain loses the oldest changes first.
void FrameFeed::push(FeedChange change)
{
    if (changes.size() >= kMaxPendingChanges) {
        changes.erase(changes.begin());
    }
    changes.push_back(change);
}

// lost is left as it is, so a robot chosen after markLost() stays stale until its first state
// frame arrives.
void FrameFeed::select(int index)
{
    Lock lock(mutex);
    selected = index;
    frames_selected = 0;
}

// values_changed is raised only on the transition into lost, so repeated calls give one report.
void FrameFeed::markLost()
{
    Lock lock(mutex);
    selected = -1;
    frames_selected = 0;
    if (!lost) {
        lost = true;
        values_changed = true;
    }
}

// lost becomes true but values_changed false, so nothing is reported until a frame arrives, whose
// changed then starts as true.
void FrameFeed::reset()
{
    Lock lock(mutex);
    selected = -1;
    lost = true;
    io_seen = false;
    frames_selected = 0;
    values_changed = false;
    latest = RobotSnapshot{};
    joint_target.clear();
    changes.clear();
}

void FrameFeed::setJointTarget(std::vector<double> target)
{
    Lock lock(mutex);
    joint_target = std::move(target);
}

// Called with the mutex held. Without a joint target the target equals the current positions.
// Stale when lost, when no state frame has arrived (sequence 0), or when the last one is older
// than kStalePeriods periods.
void FrameFeed::fillSnapshot(RobotSnapshot &out) const
{
    out = latest;
    out.target_joint_positions = joint_target.empty() ? latest.joint_positions : joint_target;
    const auto silence = std::chrono::steady_clock::now() - latest.received;
    out.stale = lost || latest.sequence == 0 || silence > kStalePeriods * statePeriod();
}

RobotSnapshot FrameFeed::snapshot() const
{
    RobotSnapshot out;
    Lock lock(mutex);
    fillSnapshot(out);
    return out;
}

// The swap hands over the pending changes and leaves the feed's queue empty. Clearing wake_pending
// lets the next frame wake the session again.
FeedDrain FrameFeed::drain()
{
    FeedDrain out;
    Lock lock(mutex);
    out.changes.swap(changes);
    out.values_changed = values_changed;
    out.frames_selected = frames_selected;
    values_changed = false;
    wake_pending = false;
    return out;
}

}  // namespace temla::korvu_sdk::detail
