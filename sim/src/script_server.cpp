/*
 * Records the scripts peers send, pushes notifications to logged-in script sessions, and runs
 * scripts as programs on a thread with its own io_context that ticks the runner about every
 * kTickPeriod. The host links let that thread queue robot messages under the simulator's lock and
 * post notifications and outbox flushes to the io thread. The Later members post work there and
 * post each outcome back to the io thread; the blocking members wait on a promise instead. Before
 * startPrograms() or after stopPrograms(), tasks run inline on the caller's thread.
 */
#include "script_server.h"

#include <future>

#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{

ScriptServer::ScriptServer(Simulator::Impl &sim)
    : sim(sim),
      program_host(program::SimulatorLinks{
          sim.mutex, sim.state,
          [&sim](const common_interface::RobotMsg &message) {
              // Under the lock because the io thread reads the same outbox.
              sim.locked([&] { sim.state.outbox.push(message); });
          },
          [&sim](const std::string &method, const std::vector<std::string> &params) {
              // Sessions belong to the io thread, so the notification is posted there; the shared
              // pointer keeps the Impl alive until the handler has run.
              asio::post(sim.io, [self = sim.shared_from_this(), method, params] {
                  self->script.push(method, korvu_wire::Json(params));
              });
          },
          [&sim] { sim.notifyChange(); }, [&sim] { sim.realtime.advanceState(); },
          [&sim] { asio::post(sim.io, [self = sim.shared_from_this()] { self->realtime.flushOutbox(); }); }}),
      programs(program_host)
{
}

ScriptServer::~ScriptServer()
{
    // The program thread's handlers use programs and program_timer, so it is joined before those
    // members are destroyed.
    stopPrograms();
}

void ScriptServer::startPrograms()
{
    program_io = std::make_unique<asio::io_context>();
    // The guard, not the timer, decides when run() returns: stopPrograms() resets it.
    program_work.emplace(program_io->get_executor());
    program_timer = std::make_unique<asio::steady_timer>(*program_io);
    scheduleProgramTick();
    program_thread = std::thread([io = program_io.get()] { io->run(); });
}

void ScriptServer::stopPrograms()
{
    // Nothing to do when the thread never started or was already joined.
    if (!program_thread.joinable()) {
        return;
    }
    // The timer and guard are program-thread objects, so they are stopped from a handler there;
    // the cancelled wait then sees an error and arms no further tick.
    asio::post(*program_io, [this] {
        program_timer->cancel();
        program_work.reset();
    });
    program_thread.join();
    // Work handed over after the end is dropped with the context.
    program_timer.reset();
    program_io.reset();
}

void ScriptServer::scheduleProgramTick()
{
    program_timer->expires_after(program::kTickPeriod);
    // The next wait is armed only after tick() returns, so the tick's own run time adds to the
    // period.
    program_timer->async_wait([this](std::error_code ec) {
        if (ec || !program_work) {
            return;
        }
        programs.tick(SteadyClock::now());
        scheduleProgramTick();
    });
}

void ScriptServer::onProgramThread(std::function<void()> task)
{
    if (program_io) {
        asio::post(*program_io, std::move(task));
    } else {
        task();
    }
}

void ScriptServer::runProgramLater(std::string text, std::function<void(bool)> done)
{
    onProgramThread([this, text = std::move(text), done = std::move(done)] {
        const auto now = SteadyClock::now();
        const bool compiled = programs.load(text, now);
        if (compiled) {
            programs.start(now);
        }
        if (done) {
            // The io thread never waits for this one; it gets the outcome as a handler of its own,
            // with done copied in.
            asio::post(sim.io, [done, compiled] { done(compiled); });
        }
    });
}

void ScriptServer::programCommandLater(ProgramCommand command, std::function<void(int)> done)
{
    onProgramThread([this, command, done = std::move(done)] {
        const int code = programs.apply(command, SteadyClock::now());
        if (done) {
            asio::post(sim.io, [done, code] { done(code); });
        }
    });
}

bool ScriptServer::runProgram(const std::string &text)
{
    std::promise<bool> compiled;
    auto outcome = compiled.get_future();
    // Capturing by reference holds because outcome.get() blocks until the task has run.
    onProgramThread([&] {
        const auto now = SteadyClock::now();
        const bool ok = programs.load(text, now);
        if (ok) {
            programs.start(now);
        }
        compiled.set_value(ok);
    });
    return outcome.get();
}

int ScriptServer::programCommand(ProgramCommand command)
{
    std::promise<int> code;
    auto outcome = code.get_future();
    onProgramThread([&] { code.set_value(programs.apply(command, SteadyClock::now())); });
    return outcome.get();
}

std::string ScriptServer::receive(const korvu_wire::Json &params)
{
    // Exactly one parameter is accepted; an empty text is refused with its own code rather than
    // recorded.
    if (!params.is_array() || params.size() != 1) {
        throw RpcError(korvu_wire::kErrInvalidParams, "sendString takes one text");
    }
    std::string text = korvu_wire::asString(params[0]);
    if (text.empty()) {
        throw RpcError(korvu_wire::kErrScriptRejected, "empty script");
    }
    sim.locked([&] {
        sim.script_bytes += text.size();
        sim.scripts.push_back(text);
        // Oldest scripts go first while the count or byte cap is exceeded, but the newest always
        // stays, even when it alone is over the byte cap.
        while (sim.scripts.size() > 1 &&
               (sim.scripts.size() > kMaxRecordedScripts || sim.script_bytes > kMaxRecordedScriptBytes)) {
            sim.script_bytes -= sim.scripts.front().size();
            sim.scripts.pop_front();
        }
    });
    sim.log("script received (" + std::to_string(text.size()) + " bytes)");
    return text;
}

void ScriptServer::push(const std::string &method, korvu_wire::Json params)
{
    korvu_wire::Json note = korvu_wire::makeNotification(method, std::move(params));
    for (const auto &session : sim.sessions) {
        if (session->kind == ServerKind::Script && session->logged_in) {
            sim.connections.send(session, note);
        }
    }
}

}  // namespace temla::korvu_sim
