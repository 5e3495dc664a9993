#include "rpc_server.h"

#include "rpc_methods.h"
#include "simulator_impl.h"

namespace temla::korvu_sim
{

korvu_wire::Json RpcServer::handle(const std::string &method, const korvu_wire::Json &params)
{
    // Commands act on the model as it is now; what they raise goes out with the next frames.
    sim.realtime.advanceModel();
    korvu_wire::Json answer = sim.locked([&] { return callApi(sim.state, method, params); });
    sim.realtime.flushOutbox();
    return answer;
}

}  // namespace temla::korvu_sim
