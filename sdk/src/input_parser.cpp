/*
 * Hands out the values of one decoded frame in order, checking each one against the type the
 * caller asks for. Every typed pop goes through take(), which checks the cursor against the
 * frame's end and the stored alternative against the requested C++ type. On a mismatch take()
 * throws KorvuException with kParserEnd or kParserType, and it advances next only when both checks
 * pass. pop() moves the value out, and popInto() swaps it with the caller's object, so the
 * caller's earlier contents stay in the frame's slot.
 */
#include "korvu_sdk/input_parser.h"

#include <string>
#include <utility>

namespace temla
{
namespace korvu_sdk
{

using common_interface::KorvuException;
namespace error_code = common_interface::error_code;

namespace
{

const char *typeName(std::size_t index)
{
    // Indexed both by a variant index and by a Type cast to size_t, so the list must follow the
    // order of the InputParser::Value alternatives.
    static const char *const names[] = {"bool",
                                        "int32",
                                        "int64",
                                        "double",
                                        "vector<double>",
                                        "vector<int>",
                                        "vector<JointStateType>",
                                        "RobotModeType",
                                        "SafetyModeType",
                                        "RuntimeState",
                                        "payload",
                                        "vector<GripperStatus>",
                                        "vector<RobotMsg>"};
    // An out-of-range index gives "unknown". For example, a valueless variant reports index() ==
    // std::variant_npos.
    return index < std::variant_size_v<InputParser::Value> ? names[index] : "unknown";
}

}  // namespace

template <typename T>
T &InputParser::take(Type type)
{
    const auto expected = static_cast<std::size_t>(type);
    // Example: a frame holds 3 values and next is 3, so a further pop throws kParserEnd and next
    // stays 3.
    if (next >= values.size()) {
        throw KorvuException(error_code::kParserEnd, std::string("InputParser: pop of ") +
                                                         typeName(expected) + " past the end of a frame of " +
                                                         std::to_string(values.size()) + " values");
    }
    // Only the template type T decides the match; the Type code is used for the error text alone.
    // Example: a double stored at slot 1 and a popInt32() call give "value 1 is double, not
    // int32".
    auto *value = std::get_if<T>(&values[next]);
    if (value == nullptr) {
        throw KorvuException(error_code::kParserType, "InputParser: value " + std::to_string(next) + " is " +
                                                          typeName(values[next].index()) + ", not " +
                                                          typeName(expected));
    }
    // The cursor moves only after both checks, so a failed pop leaves it in place and the same
    // value can be popped again with the right type.
    ++next;
    return *value;
}

template <typename T>
T InputParser::pop(Type type)
{
    // Moves the value out, so the slot is left holding a moved-from value.
    return std::move(take<T>(type));
}

template <typename T>
void InputParser::popInto(Type type, T &into)
{
    using std::swap;
    // The caller's previous object goes into the frame slot, so its storage can be handed back
    // with the frame instead of being freed.
    swap(into, take<T>(type));
}

// Each wrapper pairs a C++ type with its Type code; if the two disagree, only the error message
// changes.
bool InputParser::popBool()
{
    return pop<bool>(Type::Bool);
}
int32_t InputParser::popInt32()
{
    return pop<int32_t>(Type::Int32);
}
int64_t InputParser::popInt64()
{
    return pop<int64_t>(Type::Int64);
}
double InputParser::popDouble()
{
    return pop<double>(Type::Double);
}
std::vector<double> InputParser::popVectorDouble()
{
    return pop<std::vector<double>>(Type::VectorDouble);
}
std::vector<int32_t> InputParser::popVectorInt()
{
    return pop<std::vector<int32_t>>(Type::VectorInt);
}

std::vector<common_interface::JointStateType> InputParser::popVectorJointStateType()
{
    return pop<std::vector<common_interface::JointStateType>>(Type::VectorJointStateType);
}

common_interface::RobotModeType InputParser::popRobotModeType()
{
    return pop<common_interface::RobotModeType>(Type::RobotModeType);
}

common_interface::SafetyModeType InputParser::popSafetyModeType()
{
    return pop<common_interface::SafetyModeType>(Type::SafetyModeType);
}

common_interface::RuntimeState InputParser::popRuntimeState()
{
    return pop<common_interface::RuntimeState>(Type::RuntimeState);
}

common_interface::Payload InputParser::popPayload()
{
    return pop<common_interface::Payload>(Type::Payload);
}

std::vector<common_interface::GripperStatus> InputParser::popGripperStatusVector()
{
    return pop<std::vector<common_interface::GripperStatus>>(Type::GripperStatusVector);
}

std::vector<common_interface::RobotMsg> InputParser::popRobotMsgVector()
{
    return pop<std::vector<common_interface::RobotMsg>>(Type::RobotMsgVector);
}

// Only vector and payload values have these overloads, which let the caller keep one buffer across
// frames.
void InputParser::popVectorDouble(std::vector<double> &into)
{
    popInto(Type::VectorDouble, into);
}

void InputParser::popVectorInt(std::vector<int32_t> &into)
{
    popInto(Type::VectorInt, into);
}

void InputParser::popVectorJointStateType(std::vector<common_interface::JointStateType> &into)
{
    popInto(Type::VectorJointStateType, into);
}

void InputParser::popPayload(common_interface::Payload &into)
{
    popInto(Type::Payload, into);
}

void InputParser::popGripperStatusVector(std::vector<common_interface::GripperStatus> &into)
{
    popInto(Type::GripperStatusVector, into);
}

void InputParser::popRobotMsgVector(std::vector<common_interface::RobotMsg> &into)
{
    popInto(Type::RobotMsgVector, into);
}

}  // namespace korvu_sdk
}  // namespace temla
