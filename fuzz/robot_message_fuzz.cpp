// A robot-message batch built from the bytes, through the proxy's dispatch, on a proxy logged in to
// the simulator with its first robot selected (so that sources resolve to robot records). Codes
// lean towards the ones the dispatch treats specially; an unknown code ends the batch with the
// documented exception.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "proxy_on_simulator.h"

namespace
{

using temla::common_interface::RobotMsg;

constexpr int kSpecialCodes[] = {1,     2,     3,     6,     12,    13,    14,    15,    11010, 20001,
                                 30014, 30027, 30039, 30083, 30200, 30201, 30307, 30419, 30432};
const char *const kSources[] = {"robot1", "robot2", "robot1:42", "robot2:-1", "nobody", ""};

RobotMsg messageFrom(FuzzedDataProvider &in)
{
    RobotMsg msg;
    msg.timestamp = in.ConsumeIntegral<int64_t>();
    msg.code = in.ConsumeBool() ? in.PickValueInArray(kSpecialCodes) : in.ConsumeIntegral<int32_t>();
    msg.level = in.ConsumeIntegralInRange<int32_t>(-2, 6);
    msg.source = in.ConsumeBool() ? in.PickValueInArray(kSources) : in.ConsumeRandomLengthString(32);
    msg.args = fuzz_input::strings(in);
    return msg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static fuzz_input::ProxyOnSimulator setup;
    FuzzedDataProvider in(data, size);
    std::vector<RobotMsg> batch(in.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (auto &msg : batch) {
        msg = messageFrom(in);
    }
    setup.dispatch(std::move(batch));
    return 0;
}
