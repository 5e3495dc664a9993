#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korvu_protocol/types.h"
#include "korvu_protocol/values.h"
#include "korvu_wire/msgpack_reader.h"

// Realtime frames read straight from the MessagePack payload into typed values, without a JSON tree:
// the values land in storage the caller keeps per channel and reuses from frame to frame. The same
// bounds hold as for a decoded tree (kMaxNestingDepth, kMaxElements), and the values are checked as
// strictly as decodeValue() checks them; anything else raises WireError.

namespace temla
{
namespace korvu_wire
{

/// Where a frame notification's values are.
struct FrameHeader {
    int channel = 0;                  ///< the channel the frame belongs to
    std::size_t values_position = 0;  ///< offset of the values' array in the payload
};

/// Whether payload is a frame notification ({"jsonrpc": "2.0", "method": "frame", "params":
/// {"channel", "values"}}); false for any other message, which takes the general path. WireError
/// when it is not readable MessagePack.
bool readFrameHeader(const std::string &payload, FrameHeader &header);

/// The frame's values, one per type, into values (resized to the count; each slot's storage is
/// reused when it holds the type already). WireError when a value does not match its type or the
/// count differs.
void readFrameValues(const std::string &payload, const FrameHeader &header,
                     const std::vector<korvu_protocol::ValueType> &types,
                     std::vector<korvu_protocol::Value> &values);

/// Where the values of a channel's frames go: the channel's value types and the storage they are read
/// into; nulls for a channel that is not subscribed.
struct FrameStorage {
    const std::vector<korvu_protocol::ValueType> *types = nullptr;  ///< one per value
    std::vector<korvu_protocol::Value> *values = nullptr;           ///< read into, reused
};

/// Gives the storage of a channel; called once for each `values` member of a frame (one in any frame
/// a writer makes).
using FrameStorageLookup = std::function<FrameStorage(int channel)>;

/// A frame notification read in one pass: its header and, when lookup names storage for its
/// channel, its values into that storage. False, with nothing to deliver, for any other message, for
/// a channel lookup does not know and for values that do not match their types (the storage may then
/// hold some of them); the general path then handles the message. WireError when it is not readable
/// MessagePack. Accepts exactly what readFrameHeader and readFrameValues accept together.
bool readFrame(const std::string &payload, FrameHeader &header, const FrameStorageLookup &lookup);

/// A list of robot messages into messages, reusing its records.
void readRobotMsgs(MsgPackReader &reader, std::vector<common_interface::RobotMsg> &messages);

}  // namespace korvu_wire
}  // namespace temla
