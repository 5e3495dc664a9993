#pragma once

#include <asio.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "korvu_sim/simulator.h"
#include "korvu_wire/codec.h"
#include "program/program_runner.h"
#include "program/sim_program_host.h"

namespace temla::korvu_sim
{

// The script server: records the scripts peers send and pushes notifications to its peers (on
// the io thread), and runs the scripts as programs on the first robot on a thread of its own.
// The io thread never waits for the program thread: it hands it work and gets answers back as
// handlers of its own, so that no program, whatever it loops in, holds up a server. The program
// thread reaches the model under the simulator's lock and queues its robot messages in the
// model's outbox.
class ScriptServer
{
public:
    explicit ScriptServer(Simulator::Impl &sim);
    ~ScriptServer();

    // The text of a sendString request for the program thread (throws RpcError for malformed
    // parameters); the script is recorded. Io thread.
    std::string receive(const korvu_wire::Json &params);
    // Sends the notification to every logged-in script connection. Io thread.
    void push(const std::string &method, korvu_wire::Json params);

    // The program thread runs from startPrograms() until stopPrograms(), which joins it.
    void startPrograms();
    void stopPrograms();
    // Hands the program thread a program to load and start, or a command; done, when given, runs
    // on the io thread with the outcome (whether it compiled; RuntimeMachine's code).
    void runProgramLater(std::string text, std::function<void(bool)> done = {});
    void programCommandLater(ProgramCommand command, std::function<void(int)> done = {});
    // The same, waiting for the outcome: for the facade's threads, never the io thread.
    bool runProgram(const std::string &text);
    int programCommand(ProgramCommand command);

private:
    void scheduleProgramTick();
    // Runs task on the program thread, or here when it does not run.
    void onProgramThread(std::function<void()> task);

    Simulator::Impl &sim;
    program::SimProgramHost program_host;
    program::ProgramRunner programs;
    // Program thread only, from startPrograms() to stopPrograms().
    std::unique_ptr<asio::io_context> program_io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> program_work;
    std::unique_ptr<asio::steady_timer> program_timer;
    std::thread program_thread;
};

}  // namespace temla::korvu_sim
