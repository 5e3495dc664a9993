// Realtime frames built from the bytes, through the cache's four frame handlers: any number of
// values of any type in any order, robot counts beyond the four records, any encoder-tick offer.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_input.h"
#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "robot_proxy/realtime_robot_state.h"
#include "state/realtime_robot_state_p.h"

namespace
{

namespace ci = temla::common_interface;
using temla::korvu_sdk::InputParser;
using temla::korvu_sdk::RealtimeRobotState;
using Value = InputParser::Value;

// valueFrom draws a type index from 0 up to this value; every index past 11 falls to the default
// case, which builds robot messages.
constexpr int kLastType = static_cast<int>(InputParser::Type::RobotMsgVector);

template <typename T>
std::vector<T> integers(FuzzedDataProvider &in, std::size_t max_size = 16)
{
    // Up to max_size elements, each a full int32 cast to T, so an enum element type such as
    // JointStateType gets values outside its enumerators.
    std::vector<T> values(in.ConsumeIntegralInRange<std::size_t>(0, max_size));
    for (auto &value : values) {
        value = static_cast<T>(in.ConsumeIntegral<int32_t>());
    }
    return values;
}

Value valueFrom(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange<int>(0, kLastType)) {
        case 0:
            return in.ConsumeBool();
        case 1:
            return in.ConsumeIntegral<int32_t>();
        case 2:
            return in.ConsumeIntegral<int64_t>();
        case 3:
            return fuzz_input::anyDouble(in);
        case 4:
            return fuzz_input::doubles(in);
        case 5:
            return integers<int32_t>(in);
        case 6:
            return integers<ci::JointStateType>(in);
        case 7:
            // Any int32 is cast to the mode enums, so out-of-range modes reach the handlers as
            // well as the named ones.
            return static_cast<ci::RobotModeType>(in.ConsumeIntegral<int32_t>());
        case 8:
            return static_cast<ci::SafetyModeType>(in.ConsumeIntegral<int32_t>());
        case 9:
            return static_cast<ci::RuntimeState>(in.ConsumeIntegral<int32_t>());
        case 10:
            return ci::Payload(fuzz_input::anyDouble(in), fuzz_input::doubles(in), fuzz_input::doubles(in),
                               fuzz_input::doubles(in));
        case 11: {
            std::vector<ci::GripperStatus> grippers(in.ConsumeIntegralInRange<std::size_t>(0, 8));
            for (auto &g : grippers) {
                g.name = in.ConsumeRandomLengthString(16);
                g.connected = in.ConsumeBool();
                g.enabled = in.ConsumeBool();
                g.error_code = in.ConsumeIntegral<int32_t>();
                g.position = fuzz_input::anyDouble(in);
            }
            return grippers;
        }
        default: {
            std::vector<ci::RobotMsg> messages(in.ConsumeIntegralInRange<std::size_t>(0, 4));
            for (auto &m : messages) {
                m.code = in.ConsumeIntegral<int32_t>();
                m.source = in.ConsumeRandomLengthString(16);
                m.args = fuzz_input::strings(in, 4);
            }
            return messages;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    // Static, so one cache is shared by every input and a handler may meet state written by
    // earlier inputs.
    static RealtimeRobotState cache(std::make_shared<temla::korvu_sdk::RpcClient>(0),
                                    std::make_shared<temla::korvu_sdk::RtdeClient>(0));
    FuzzedDataProvider in(data, size);
    // Picks one of the four handlers; 3 goes to the gripper frame, which takes no robot count.
    const int channel = in.ConsumeIntegralInRange<int>(0, 3);
    // Ranges from -1 to 6, so a handler sees a negative count and counts past its records.
    const int robot_count = in.ConsumeIntegralInRange<int>(-1, 6);
    // The length is drawn apart from robot_count, so the offers may be fewer or more than the
    // robots, e.g. count 4 with two offers.
    std::vector<bool> enc_tick_offered(in.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (std::size_t i = 0; i < enc_tick_offered.size(); ++i) {
        enc_tick_offered[i] = in.ConsumeBool();
    }
    std::vector<Value> values;
    // At most 256 values per frame keeps one input's work bounded; the loop also stops once the
    // bytes run out.
    while (values.size() < 256 && in.remaining_bytes() > 0) {
        values.push_back(valueFrom(in));
    }
    InputParser parser(std::move(values));
    // The writer is taken from the shared cache for each input.
    auto writer = temla::korvu_sdk::detail::writerOf(cache);
    // A frame short of its channel's values or of another type is refused by the parser with a
    // KorvuException, which the subscription drops with a warning; anything else is a fault.
    try {
        // Only the chosen handler reads the parser, so the drawn values may match another
        // channel's layout or none at all.
        switch (channel) {
            case 0:
                writer.handleStateFrame(parser, robot_count, enc_tick_offered);
                break;
            case 1:
                writer.handleElectricalFrame(parser, robot_count);
                break;
            case 2:
                writer.handleIoFrame(parser, robot_count);
                break;
            default:
                writer.handleGripperFrame(parser);
                break;
        }
    } catch (const temla::common_interface::KorvuException &) {
    }
    // Always 0: a refused frame is an expected outcome, and a crash is the only failure.
    return 0;
}
