#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvu_protocol/values.h"
#include "korvu_sdk/export.h"
#include "korvu_sdk/korvu_exception.h"

namespace temla
{
namespace korvu_sdk
{

/// The values of one realtime frame, in the order of the topic's names. Each pop takes the next
/// value and checks its type: a value of another type raises KorvuException with
/// error_code::kParserType (the value stays unread), a pop past the last value raises
/// error_code::kParserEnd.
class KORVU_SDK_EXPORT InputParser
{
public:
    /// One value; the alternatives are in the order of Type.
    using Value = korvu_protocol::Value;
    /// Value type codes; the realtime server reports them for each output it offers.
    using Type = korvu_protocol::ValueType;

    /// An empty frame.
    InputParser() = default;
    /// A frame holding values, popped in order.
    explicit InputParser(std::vector<Value> values) : values(std::move(values)) {}

    /// @name Pops
    /// @{

    /// The next value, which must be of the type the name gives (see the class description).
    bool popBool();
    int32_t popInt32();
    int64_t popInt64();
    double popDouble();
    std::vector<double> popVectorDouble();
    std::vector<int32_t> popVectorInt();
    std::vector<common_interface::JointStateType> popVectorJointStateType();
    common_interface::RobotModeType popRobotModeType();
    common_interface::SafetyModeType popSafetyModeType();
    common_interface::RuntimeState popRuntimeState();
    common_interface::Payload popPayload();
    std::vector<common_interface::GripperStatus> popGripperStatusVector();
    std::vector<common_interface::RobotMsg> popRobotMsgVector();
    /// @}

    /// @name Pops into a caller's vector
    /// The next value, as above, swapped into `into`: the frame's storage goes to the caller and the
    /// caller's former storage stays with the frame, which the client refills in place. A subscriber
    /// that keeps its vectors thus reads frame after frame without an allocation.
    /// @{
    void popVectorDouble(std::vector<double> &into);
    void popVectorInt(std::vector<int32_t> &into);
    void popVectorJointStateType(std::vector<common_interface::JointStateType> &into);
    void popPayload(common_interface::Payload &into);
    void popGripperStatusVector(std::vector<common_interface::GripperStatus> &into);
    void popRobotMsgVector(std::vector<common_interface::RobotMsg> &into);
    /// @}

    /// Values not yet popped.
    std::size_t remaining() const { return values.size() - next; }

    /// The values to fill with the next frame, whose storage a reader overwrites in place; the pops
    /// start again at the first value.
    std::vector<Value> &refill()
    {
        next = 0;
        return values;
    }

private:
    template <typename T>
    T &take(Type type);
    template <typename T>
    T pop(Type type);
    template <typename T>
    void popInto(Type type, T &into);

    std::vector<Value> values;
    std::size_t next = 0;
};

}  // namespace korvu_sdk
}  // namespace temla
