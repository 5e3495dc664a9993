// Robot-message batches built from the bytes, through the proxy's handlers on a proxy logged in to
// the simulator with its first robot selected: the fieldbus table updates (30, 50) with any
// positions, the connection reports that start table fills (31, 51) however often they come, and
// the mode and status messages. Before a batch the controller's own numbers for the next fill
// (slot count and sizes, readiness) may change to anything, so a fill reads what a hostile
// controller reports. Run with low -malloc_limit_mb and -rss_limit_mb, an input that makes the
// library allocate far beyond its size, or start threads without bound, fails.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "proxy_on_simulator.h"
#include "robot_proxy_p.h"

namespace
{

using temla::common_interface::RobotMsg;
using temla::korvu_sdk::RobotProxy;

// The fieldbus and ICM codes, the pendant status, and the messages that write the cache's records.
constexpr int kCodes[] = {30, 31, 32, 33, 40, 50, 51, 60080, 30027, 30039, 30045, 30083, 30200, 30201, 30307};
const char *const kWords[] = {
    "true", "false", "1", "0", "Connected", "RobotModeType.Idle", "RobotModeType.Disconnected"};
const char *const kPnRegisters[] = {"__internal.pn_server.slot_number", "__internal.pn_server.slots_ready",
                                    "__internal.pn_server.slot1_index_number",
                                    "__internal.pn_server.slot2_index_number"};

// A message argument: mostly a decimal number of any size, sometimes a word the handlers look for.
std::string argumentFrom(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return std::to_string(in.ConsumeIntegral<int32_t>());
        case 1:
            return std::to_string(in.ConsumeIntegralInRange<int32_t>(-2, 2000));
        case 2:
            return in.PickValueInArray(kWords);
        default:
            return in.ConsumeRandomLengthString(24);
    }
}

RobotMsg messageFrom(FuzzedDataProvider &in)
{
    RobotMsg msg;
    msg.timestamp = in.ConsumeIntegral<int64_t>();
    msg.code = in.PickValueInArray(kCodes);
    msg.level = in.ConsumeIntegralInRange<int32_t>(0, 4);
    msg.source = in.ConsumeBool() ? "robot1" : "robot2";
    msg.args.resize(in.ConsumeIntegralInRange<std::size_t>(0, 5));
    for (auto &arg : msg.args) {
        arg = argumentFrom(in);
    }
    return msg;
}

// A fill that waits for slots that never get ready ends in about a tenth of a second.
void pollQuickly(RobotProxy &proxy)
{
    temla::korvu_sdk::detail::ProxyAccess::setPnReadyPollInterval(proxy, std::chrono::milliseconds(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static fuzz_input::ProxyOnSimulator setup(pollQuickly);
    FuzzedDataProvider in(data, size);
    for (int changes = in.ConsumeIntegralInRange<int>(0, 2); changes > 0; --changes) {
        setup.sim->setRegister(in.PickValueInArray(kPnRegisters), in.ConsumeIntegral<int32_t>());
    }
    std::vector<RobotMsg> batch(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    for (auto &msg : batch) {
        msg = messageFrom(in);
    }
    setup.dispatch(std::move(batch));
    // The tables as an application reads them while fills and updates go on.
    setup.proxy->getPnAddressData();
    setup.proxy->getEipAddressData();
    return 0;
}
