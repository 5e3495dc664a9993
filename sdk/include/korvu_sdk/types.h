#pragma once

/// @file
/// The controller API's value types (RobotMsg, GripperStatus, Payload, the modes) and the command
/// result codes, as the protocol defines them.

#include "korvu_protocol/types.h"
