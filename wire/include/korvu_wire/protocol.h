#pragma once

// The wire layer speaks the protocol's names: methods, ports, limits and error codes
// (korvu_protocol/protocol.h, korvu_protocol/methods.h).

#include "korvu_protocol/methods.h"
#include "korvu_protocol/protocol.h"

namespace temla
{
namespace korvu_wire
{
using namespace korvu_protocol;
}  // namespace korvu_wire
}  // namespace temla
