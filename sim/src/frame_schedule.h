#pragma once

#include <chrono>
#include <cstdint>

namespace temla::korvu_sim
{

// The deadlines of a channel sending at a fixed rate: frame k is due at start + k / frequency,
// computed from k each time so that rounding never accumulates. A frame sent late keeps the grid;
// deadlines already past when the next one is chosen are skipped, so a simulator that fell behind
// neither bunches frames nor shifts its phase.
class FrameSchedule
{
public:
    using Clock = std::chrono::steady_clock;

    FrameSchedule(Clock::time_point start, double frequency) : start(start), frequency(frequency) {}

    // The first deadline: the start itself.
    Clock::time_point first() const { return start; }

    // The earliest deadline after both the one just served and `now`.
    Clock::time_point next(Clock::time_point now)
    {
        auto elapsed = std::chrono::duration<double>(now - start).count();
        auto due_now = elapsed > 0 ? static_cast<std::uint64_t>(elapsed * frequency) + 1 : 1;
        tick = due_now > tick + 1 ? due_now : tick + 1;
        // The tick whose deadline rounds to exactly `now` is past too.
        if (deadline(tick) <= now) {
            ++tick;
        }
        return deadline(tick);
    }

private:
    Clock::time_point deadline(std::uint64_t k) const
    {
        return start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(static_cast<double>(k) / frequency));
    }

    Clock::time_point start;
    double frequency;
    std::uint64_t tick = 0;
};

}  // namespace temla::korvu_sim
