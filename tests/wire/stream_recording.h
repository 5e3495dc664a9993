// The recorded byte stream of tests/data/wire-stream: what a realtime and an RPC connection received
// from the simulator, and the values each message decodes to.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "korvu_wire/codec.h"

namespace temla::korvu_wire::testing_support
{

// The payloads of the length-prefixed frames in bytes; throws std::runtime_error on a truncated frame.
std::vector<std::string> splitFrames(const std::string &bytes);

// The value types of each channel, as the setTopic answers in the realtime stream assign them.
using ChannelTypes = std::map<int, std::vector<int>>;

// What one message of the stream decodes to, as JSON: a frame as {"channel", "values"} with every
// value decoded by its channel's type and encoded again, an answer as {"id", "result"} or
// {"id", "error"}. setTopic answers add their channel's types to types.
Json decodedMessage(const std::string &payload, Encoding encoding, ChannelTypes &types);

// The same for a frame read by the frame reader straight into typed values; null when payload is
// not a frame notification.
Json readFrameDirectly(const std::string &payload, const ChannelTypes &types);

// The frame written again from the values the frame reader read from payload.
std::string rewrittenFrame(const std::string &payload, const ChannelTypes &types);

}  // namespace temla::korvu_wire::testing_support
