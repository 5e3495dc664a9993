#include "frame_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{

using temla::korvu_sim::FrameSchedule;
using Clock = FrameSchedule::Clock;
using std::chrono::microseconds;

struct LatenessCase {
    const char *name;
    // How late each frame is served, as a fraction of the period.
    std::vector<double> lateness;
    // The deadlines chosen, in periods after the start.
    std::vector<long> expected_ticks;
};

class FrameScheduleLateness : public testing::TestWithParam<LatenessCase>
{
};

TEST_P(FrameScheduleLateness, KeepsTheGridAndSkipsWhatPassed)
{
    const auto &c = GetParam();
    const auto start = Clock::time_point{} + std::chrono::hours(1);
    const auto period = microseconds(1000);
    FrameSchedule schedule(start, 1000.0);
    auto deadline = schedule.first();
    std::vector<long> ticks;
    for (double late : c.lateness) {
        auto served_at = deadline + std::chrono::duration_cast<Clock::duration>(period * late);
        deadline = schedule.next(served_at);
        ticks.push_back(static_cast<long>((deadline - start) / period));
    }
    EXPECT_EQ(ticks, c.expected_ticks);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameScheduleLateness,
                         testing::Values(LatenessCase{"on_time", {0, 0, 0}, {1, 2, 3}},
                                         LatenessCase{"late_within_a_period", {0.9, 0.5, 0}, {1, 2, 3}},
                                         LatenessCase{"late_by_exactly_a_period_skips_it", {1.0, 0}, {2, 3}},
                                         LatenessCase{
                                             "late_by_several_periods_skips_them", {0, 3.5, 0}, {1, 5, 6}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FrameSchedule, PeriodsThatAreNoWholeNumberOfNanosecondsDoNotDrift)
{
    // 3 Hz: a period of 333,333,333.3 ns, rounded once per frame, would lose a microsecond in 3,000
    // frames; from the frame number, frame 3,000 is due exactly 1,000 s after the start.
    const auto start = Clock::time_point{} + std::chrono::hours(1);
    FrameSchedule schedule(start, 3.0);
    auto deadline = schedule.first();
    for (int k = 0; k < 3000; ++k) {
        deadline = schedule.next(deadline);
    }
    EXPECT_EQ(deadline - start, std::chrono::seconds(1000));
}

}  // namespace
