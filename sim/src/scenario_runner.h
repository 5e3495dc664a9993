#pragma once

#include <asio.hpp>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "korvu_sim/scenario.h"
#include "korvu_sim/simulator.h"
#include "session.h"

namespace temla::korvu_sim
{

// Runs the scenario's events at their times after the first successful login. Io thread only.
// One timer waits for the next event at a time, and a turn runs a bounded number of due events, so
// a long scenario neither costs a timer per event nor holds up the io thread.
class ScenarioRunner
{
public:
    explicit ScenarioRunner(Simulator::Impl &sim) : sim(sim) {}

    // Puts the events in time order, before the io thread runs: the first login, which starts
    // the clock, then does no work that grows with the number of events. Later calls do nothing.
    void prepare();
    // Starts the clock once; later calls do nothing.
    void start();
    // Cancels the pending events (io thread); clear() then forgets them once the thread has ended.
    void cancel();
    void clear();
    // Events waiting on a timer of the io thread; any thread.
    std::size_t armedEvents() const { return armed.load(); }

private:
    const ScenarioEvent &event(size_t position) const;
    SteadyClock::time_point dueTime(size_t position) const;
    void armNext();
    void runDue();
    void run(const ScenarioEvent &event);
    void runControllerEvent(const ScenarioEvent &event);

    Simulator::Impl &sim;
    bool prepared = false;
    bool started = false;
    bool cancelled = false;
    SteadyClock::time_point origin;
    std::vector<size_t> order;  // event indexes by time, when the given list is not in time order
    size_t next = 0;
    std::unique_ptr<asio::steady_timer> timer;
    std::atomic<std::size_t> armed{0};
};

}  // namespace temla::korvu_sim
