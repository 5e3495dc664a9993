#include "script_server.h"

#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{
namespace
{

// Bound on the scripts the simulator remembers.
constexpr size_t kMaxRecordedScripts = 10000;

}  // namespace

ScriptServer::ScriptServer(Simulator::Impl &sim)
    : sim(sim),
      program_host(program::SimulatorLinks{
          sim.mutex, sim.state,
          [&sim](const common_interface::RobotMsg &message) { sim.realtime.distribute(message); },
          [this](const std::string &method, const std::vector<std::string> &params) {
              push(method, korvu_wire::Json(params));
          },
          [&sim] { sim.notifyChange(); }, [&sim] { sim.realtime.advanceModel(); },
          [&sim] { sim.realtime.flushOutbox(); }}),
      programs(program_host),
      program_timer(sim.io)
{
}

void ScriptServer::startPrograms()
{
    programs_ticking = true;
    scheduleProgramTick();
}

void ScriptServer::cancelPrograms()
{
    // A tick already queued must not arm the next one, or the io thread never ends.
    programs_ticking = false;
    program_timer.cancel();
}

void ScriptServer::scheduleProgramTick()
{
    program_timer.expires_after(program::kTickPeriod);
    program_timer.async_wait([this](std::error_code ec) {
        if (ec || !programs_ticking) {
            return;
        }
        programs.tick(SteadyClock::now());
        scheduleProgramTick();
    });
}

bool ScriptServer::runProgram(const std::string &text)
{
    const auto now = SteadyClock::now();
    if (!programs.load(text, now)) {
        return false;
    }
    programs.start(now);
    return true;
}

int ScriptServer::programCommand(ProgramCommand command)
{
    return programs.apply(command, SteadyClock::now());
}

korvu_wire::Json ScriptServer::handle(const std::string &method, const korvu_wire::Json &params)
{
    if (method != korvu_wire::kSendString) {
        throw RpcError(korvu_wire::kErrMethodNotFound, "no method " + method);
    }
    if (!params.is_array() || params.size() != 1) {
        throw RpcError(korvu_wire::kErrInvalidParams, "sendString takes one text");
    }
    std::string text = korvu_wire::asString(params[0]);
    if (text.empty()) {
        throw RpcError(korvu_wire::kErrScriptRejected, "empty script");
    }
    sim.locked([&] {
        if (sim.scripts.size() >= kMaxRecordedScripts) {
            sim.scripts.erase(sim.scripts.begin());
        }
        sim.scripts.push_back(text);
    });
    sim.log("script received (" + std::to_string(text.size()) + " bytes)");
    runProgram(text);
    return 0;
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
