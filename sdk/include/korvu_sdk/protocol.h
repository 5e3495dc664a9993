#pragma once

/// @file
/// The facts of the controller protocol that the SDK's users need: where each server listens, the
/// topic of the robot messages, the codes passed to an EventHandler and the liveness timing. They
/// are the protocol's own (korvu_protocol/protocol.h).

#include "korvu_protocol/protocol.h"

namespace temla
{
namespace korvu_sdk
{

using korvu_protocol::kRealtimePortOffset;
using korvu_protocol::kRpcPortOffset;
using korvu_protocol::kScriptPortOffset;

using korvu_protocol::kRobotMessageTopic;

using korvu_protocol::kEventConnectionLost;

using korvu_protocol::kLivenessTimeoutMs;
using korvu_protocol::kPingIntervalMs;

}  // namespace korvu_sdk
}  // namespace temla
