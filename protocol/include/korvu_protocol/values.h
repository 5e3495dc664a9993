#pragma once

/// @file
/// The realtime values: the type code of each output the realtime server offers, and the value a
/// frame carries for it.

#include <cstdint>
#include <variant>
#include <vector>

#include "korvu_protocol/types.h"

namespace temla::korvu_protocol
{

/// Value type codes; the realtime server reports one for each output it offers.
enum class ValueType : int {
    Bool = 0,
    Int32 = 1,
    Int64 = 2,
    Double = 3,
    VectorDouble = 4,
    VectorInt = 5,
    VectorJointStateType = 6,
    RobotModeType = 7,
    SafetyModeType = 8,
    RuntimeState = 9,
    Payload = 10,
    GripperStatusVector = 11,
    RobotMsgVector = 12,
};

/// One realtime value; the alternatives are in the order of ValueType.
using Value =
    std::variant<bool, int32_t, int64_t, double, std::vector<double>, std::vector<int32_t>,
                 std::vector<common_interface::JointStateType>, common_interface::RobotModeType,
                 common_interface::SafetyModeType, common_interface::RuntimeState, common_interface::Payload,
                 std::vector<common_interface::GripperStatus>, std::vector<common_interface::RobotMsg>>;

/// Whether code is a ValueType code.
constexpr bool isValueType(int code)
{
    return code >= static_cast<int>(ValueType::Bool) && code <= static_cast<int>(ValueType::RobotMsgVector);
}

/// The type code of value.
inline ValueType typeOf(const Value &value)
{
    return static_cast<ValueType>(value.index());
}

}  // namespace temla::korvu_protocol
