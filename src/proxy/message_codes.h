#pragma once

#include "korvu_protocol/message_codes.h"

namespace temla::korvu_sdk::detail
{

// The robot-message codes the dispatch gives a meaning of its own. Every other code takes the general
// path: its catalogue text, a popup by level and the two notifications.
using korvu_protocol::MessageCode;

constexpr MessageCode messageCode(int code)
{
    return static_cast<MessageCode>(code);
}

constexpr bool isAxisError(int code)
{
    return code >= static_cast<int>(MessageCode::AxisErrorFirst) &&
           code <= static_cast<int>(MessageCode::AxisErrorLast);
}

}  // namespace temla::korvu_sdk::detail
