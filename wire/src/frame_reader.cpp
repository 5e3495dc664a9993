/*
 * Reads realtime frame notifications out of MessagePack bytes without building a JSON tree.
 * readEnvelope walks the top-level map, checks jsonrpc and method, and hands params to readParams.
 * readParams records the channel and the offset of values; given a lookup and a channel already
 * seen, it reads the values straight into caller storage through readValuesInto and the per-type
 * readers. Those readers reuse what each slot already holds and raise WireError on any mismatch.
 * readEnvelope turns a bad params into "not a frame", and readFrame finishes frames whose values
 * preceded their channel by seeking back to the recorded offset.
 */
#include "korvu_wire/frame_reader.h"

#include "korvu_protocol/protocol.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/values.h"

namespace temla
{
namespace korvu_wire
{

using common_interface::GripperStatus;
using common_interface::JointStateType;
using common_interface::Payload;
using common_interface::RobotModeType;
using common_interface::RobotMsg;
using common_interface::RuntimeState;
using common_interface::SafetyModeType;
using korvu_protocol::ValueType;

namespace
{

// The next value must be a string equal to text; any other value is passed over.
bool nextStringIs(MsgPackReader &reader, std::string_view text)
{
    // A value that is not a string, e.g. the number 2 under jsonrpc, is skipped whole from its
    // start; depth 1 because it sits in the top-level map. A WireError from that skip, meaning the
    // bytes are unreadable, passes to the caller.
    const auto start = reader.position();
    try {
        return reader.readString() == text;
    } catch (const WireError &) {
        reader.seek(start);
        reader.skip(1);
        return false;
    }
}

void readValuesInto(MsgPackReader &reader, int channel, const std::vector<ValueType> &types,
                    std::vector<korvu_protocol::Value> &values);

// What reading a frame's parameters found beyond the header.
struct ParamsRead {
    bool values_read = false;      // the values are in the storage lookup gave
    bool unknown_channel = false;  // lookup knows no storage for the channel
};

// With a lookup, values that follow their channel are read straight into its storage; otherwise they
// are passed over and only their position kept.
bool readParams(MsgPackReader &reader, FrameHeader &header, const FrameStorageLookup *lookup,
                ParamsRead &read)
{
    bool has_channel = false;
    bool has_values = false;
    const auto pairs = reader.readMap();
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        if (key == "channel") {
            header.channel = reader.readInt32();
            has_channel = true;
        } else if (key == "values") {
            header.values_position = reader.position();
            has_values = true;
            // lookup is asked only once channel has been read, so values listed before channel are
            // skipped here and left for readFrame, which seeks back to values_position.
            const FrameStorage storage =
                lookup != nullptr && has_channel ? (*lookup)(header.channel) : FrameStorage{};
            read.unknown_channel = lookup != nullptr && has_channel && storage.types == nullptr;
            if (storage.types != nullptr) {
                readValuesInto(reader, header.channel, *storage.types, *storage.values);
                read.values_read = true;
            } else {
                // Depth 2: the values array lies in params, which lies in the envelope map.
                reader.skip(2);
            }
        } else {
            reader.skip(2);
        }
    }
    return has_channel && has_values;
}

template <typename T>
T &slotOf(korvu_protocol::Value &slot)
{
    // A slot already holding T keeps it, heap storage included, for the reader to overwrite; any
    // other content is replaced by an empty T. E.g. a vector<double> of 6 from the last frame is
    // refilled without allocating when this frame again has 6.
    if (!std::holds_alternative<T>(slot)) {
        slot.emplace<T>();
    }
    return std::get<T>(slot);
}

template <typename T, typename Read>
void readList(MsgPackReader &reader, std::vector<T> &list, Read read)
{
    // resize keeps existing elements, so each read overwrites a record in place and its strings
    // and vectors keep their capacity; readArray bounds the count by the bytes remaining.
    const auto count = reader.readArray();
    list.resize(count);
    for (auto &element : list) {
        read(reader, element);
    }
}

void readFixedDoubles(MsgPackReader &reader, std::vector<double> &list, std::size_t count)
{
    readList(reader, list, [](MsgPackReader &r, double &value) { value = r.readDouble(); });
    // The length is checked only after reading, e.g. a cog of 4 numbers is read whole and then
    // refused.
    if (list.size() != count) {
        throw WireError("expected " + std::to_string(count) + " numbers");
    }
}

void readPayload(MsgPackReader &reader, Payload &payload)
{
    // One bit per required member: 1 mass, 2 cog, 4 aom, 8 inertia; all four give 15, and a
    // repeated member only sets its bit again.
    unsigned seen = 0;
    const auto pairs = reader.readMap();
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        if (key == "mass") {
            std::get<0>(payload) = reader.readDouble();
            seen |= 1u;
        } else if (key == "cog") {
            readFixedDoubles(reader, std::get<1>(payload), 3);
            seen |= 2u;
        } else if (key == "aom") {
            readFixedDoubles(reader, std::get<2>(payload), 3);
            seen |= 4u;
        } else if (key == "inertia") {
            readFixedDoubles(reader, std::get<3>(payload), 9);
            seen |= 8u;
        } else {
            // Depth 4 counts the envelope map, params, the values array and this map.
            reader.skip(4);
        }
    }
    if (seen != 15u) {
        throw WireError("payload lacks a member");
    }
}

void readGripper(MsgPackReader &reader, GripperStatus &status)
{
    // Every member but name is optional, so each is reset first; otherwise a member missing from
    // this frame would keep the value the reused record held last time.
    status.connected = false;
    status.enabled = false;
    status.error_code = 0;
    status.position = 0.0;
    status.speed = 0.0;
    status.force = 0.0;
    bool has_name = false;
    const auto pairs = reader.readMap();
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        if (key == "name") {
            status.name.assign(reader.readString());
            has_name = true;
        } else if (key == "connected") {
            status.connected = reader.readBool();
        } else if (key == "enabled") {
            status.enabled = reader.readBool();
        } else if (key == "error_code") {
            status.error_code = reader.readInt32();
        } else if (key == "position") {
            status.position = reader.readDouble();
        } else if (key == "speed") {
            status.speed = reader.readDouble();
        } else if (key == "force") {
            status.force = reader.readDouble();
        } else {
            reader.skip(5);
        }
    }
    if (!has_name) {
        throw WireError("missing member \"name\"");
    }
}

void readRobotMsg(MsgPackReader &reader, RobotMsg &message)
{
    // Bits 1, 2, 4, 8 and 16 mark timestamp, level, code, source and args; all five are required
    // (31), so no field keeps a value from the record's previous use.
    unsigned seen = 0;
    const auto pairs = reader.readMap();
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        if (key == "timestamp") {
            message.timestamp = reader.readInt64();
            seen |= 1u;
        } else if (key == "level") {
            message.level = reader.readInt32();
            seen |= 2u;
        } else if (key == "code") {
            message.code = reader.readInt32();
            seen |= 4u;
        } else if (key == "source") {
            message.source.assign(reader.readString());
            seen |= 8u;
        } else if (key == "args") {
            readList(reader, message.args,
                     [](MsgPackReader &r, std::string &arg) { arg.assign(r.readString()); });
            seen |= 16u;
        } else {
            reader.skip(5);
        }
    }
    if (seen != 31u) {
        throw WireError("robot message lacks a member");
    }
}

template <typename Enum>
void readEnumSlot(MsgPackReader &reader, korvu_protocol::Value &slot)
{
    // Any int32 is accepted and cast, as asEnum does on the JSON path.
    slot.emplace<Enum>(static_cast<Enum>(reader.readInt32()));
}

void readValue(MsgPackReader &reader, ValueType type, korvu_protocol::Value &slot)
{
    // Scalars are emplaced outright, having no storage to reuse; containers and records go through
    // slotOf.
    switch (type) {
        case ValueType::Bool:
            slot.emplace<bool>(reader.readBool());
            return;
        case ValueType::Int32:
            slot.emplace<int32_t>(reader.readInt32());
            return;
        case ValueType::Int64:
            slot.emplace<int64_t>(reader.readInt64());
            return;
        case ValueType::Double:
            slot.emplace<double>(reader.readDouble());
            return;
        case ValueType::VectorDouble:
            readList(reader, slotOf<std::vector<double>>(slot),
                     [](MsgPackReader &r, double &value) { value = r.readDouble(); });
            return;
        case ValueType::VectorInt:
            readList(reader, slotOf<std::vector<int32_t>>(slot),
                     [](MsgPackReader &r, int32_t &value) { value = r.readInt32(); });
            return;
        case ValueType::VectorJointStateType:
            readList(reader, slotOf<std::vector<JointStateType>>(slot),
                     [](MsgPackReader &r, JointStateType &value) {
                         value = static_cast<JointStateType>(r.readInt32());
                     });
            return;
        case ValueType::RobotModeType:
            readEnumSlot<RobotModeType>(reader, slot);
            return;
        case ValueType::SafetyModeType:
            readEnumSlot<SafetyModeType>(reader, slot);
            return;
        case ValueType::RuntimeState:
            readEnumSlot<RuntimeState>(reader, slot);
            return;
        case ValueType::Payload:
            readPayload(reader, slotOf<Payload>(slot));
            return;
        case ValueType::GripperStatusVector:
            readList(reader, slotOf<std::vector<GripperStatus>>(slot), readGripper);
            return;
        case ValueType::RobotMsgVector:
            readRobotMsgs(reader, slotOf<std::vector<RobotMsg>>(slot));
            return;
    }
    throw WireError("unknown value type");
}

void readValuesInto(MsgPackReader &reader, int channel, const std::vector<ValueType> &types,
                    std::vector<korvu_protocol::Value> &values)
{
    const auto count = reader.readArray();
    // The count must match the channel's types exactly: e.g. 5 values for 6 types is refused
    // before any slot is touched, while a mismatch inside a value leaves the slots before it
    // already overwritten.
    if (count != types.size()) {
        throw WireError("frame of channel " + std::to_string(channel) + " holds " + std::to_string(count) +
                        " values, its topic " + std::to_string(types.size()));
    }
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        readValue(reader, types[i], values[i]);
    }
}

bool readEnvelope(const std::string &payload, FrameHeader &header, const FrameStorageLookup *lookup,
                  ParamsRead &read)
{
    // Members may come in any order; params is read where it stands and may fill storage before
    // method shows that the message is not a frame.
    MsgPackReader reader(payload.data(), payload.size());
    bool version = false;
    bool frame = false;
    bool params = false;
    const auto pairs = reader.readMap();
    for (std::size_t i = 0; i < pairs; ++i) {
        const auto key = reader.readString();
        if (key == "jsonrpc") {
            version = nextStringIs(reader, "2.0");
        } else if (key == "method") {
            frame = nextStringIs(reader, korvu_protocol::kFrameNotification);
        } else if (key == "params") {
            if (reader.nextIsNil()) {
                reader.skip(1);
                params = false;
            } else {
                const auto start = reader.position();
                try {
                    params = readParams(reader, header, lookup, read);
                } catch (const WireError &) {
                    reader.seek(start);
                    reader.skip(1);
                    params = false;
                    read = ParamsRead{};
                }
            }
        } else if (key == "id") {
            // A request or an answer, not a notification.
            return false;
        } else {
            reader.skip(1);
        }
    }
    // atEnd refuses any bytes after the top-level map.
    return version && frame && params && reader.atEnd();
}

}  // namespace

bool readFrameHeader(const std::string &payload, FrameHeader &header)
{
    ParamsRead read;
    // With no lookup, values are only skipped and their offset kept for readFrameValues.
    return readEnvelope(payload, header, nullptr, read);
}

bool readFrame(const std::string &payload, FrameHeader &header, const FrameStorageLookup &lookup)
{
    ParamsRead read;
    // A channel that lookup refused while the values followed it ends here without a second
    // lookup.
    if (!readEnvelope(payload, header, &lookup, read) || read.unknown_channel) {
        return false;
    }
    if (read.values_read) {
        return true;
    }
    // The values came before their channel: read them now that it is known.
    const FrameStorage storage = lookup(header.channel);
    if (storage.types == nullptr) {
        return false;
    }
    readFrameValues(payload, header, *storage.types, *storage.values);
    return true;
}

void readFrameValues(const std::string &payload, const FrameHeader &header,
                     const std::vector<ValueType> &types, std::vector<korvu_protocol::Value> &values)
{
    MsgPackReader reader(payload.data(), payload.size());
    // Jumps to the values array that readFrameHeader recorded; header must come from this same
    // payload.
    reader.seek(header.values_position);
    readValuesInto(reader, header.channel, types, values);
}

void readRobotMsgs(MsgPackReader &reader, std::vector<RobotMsg> &messages)
{
    // Each message record is overwritten in place, so its source string and args keep their
    // storage across calls.
    readList(reader, messages, readRobotMsg);
}

}  // namespace korvu_wire
}  // namespace temla
