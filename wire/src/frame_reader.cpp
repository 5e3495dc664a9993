#include "korvu_wire/frame_reader.h"

#include <cstring>
#include <limits>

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

// The big-endian number of type Number whose bytes start at bytes (one marker byte before them);
// moves at past the marker and the number.
template <typename Number, typename Bits>
Number fromBigEndian(const char *bytes, std::size_t &at)
{
    static_assert(sizeof(Number) == sizeof(Bits));
    Bits bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        if constexpr (sizeof(Bits) == 8) {
            bits = __builtin_bswap64(bits);
        } else {
            bits = __builtin_bswap32(bits);
        }
    }
    at += 1 + sizeof bits;
    Number value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

uint8_t MsgPackReader::peek() const
{
    if (at >= size) {
        throw WireError("message ends early");
    }
    return static_cast<uint8_t>(data[at]);
}

uint8_t MsgPackReader::next()
{
    const uint8_t byte = peek();
    ++at;
    return byte;
}

const char *MsgPackReader::take(std::size_t count)
{
    if (count > size - at) {
        throw WireError("message ends early");
    }
    const char *start = data + at;
    at += count;
    return start;
}

uint64_t MsgPackReader::bigEndian(std::size_t bytes)
{
    const auto *raw = reinterpret_cast<const unsigned char *>(take(bytes));
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value = (value << 8) | raw[i];
    }
    return value;
}

void MsgPackReader::countElement()
{
    if (++elements > kMaxElements) {
        throw WireError("message holds too many values");
    }
}

// Each entry takes at least one byte per item, so a count beyond the bytes left is a lie.
std::size_t MsgPackReader::container(std::size_t count, std::size_t items_per_entry)
{
    if (count > (size - at) / items_per_entry) {
        throw WireError("container larger than the message");
    }
    return count;
}

std::size_t MsgPackReader::readArray()
{
    countElement();
    const uint8_t byte = next();
    if (byte >= 0x90 && byte <= 0x9f) {
        return container(byte & 0x0fu, 1);
    }
    if (byte == 0xdc || byte == 0xdd) {
        return container(bigEndian(byte == 0xdc ? 2 : 4), 1);
    }
    throw WireError("expected an array");
}

std::size_t MsgPackReader::readMap()
{
    countElement();
    const uint8_t byte = next();
    if (byte >= 0x80 && byte <= 0x8f) {
        return container(byte & 0x0fu, 2);
    }
    if (byte == 0xde || byte == 0xdf) {
        return container(bigEndian(byte == 0xde ? 2 : 4), 2);
    }
    throw WireError("expected an object");
}

bool MsgPackReader::readBool()
{
    countElement();
    const uint8_t byte = next();
    if (byte == 0xc2 || byte == 0xc3) {
        return byte == 0xc3;
    }
    throw WireError("expected a boolean");
}

int64_t MsgPackReader::readInt64()
{
    countElement();
    const uint8_t byte = next();
    if (byte <= 0x7f) {
        return byte;
    }
    if (byte >= 0xe0) {
        return static_cast<int8_t>(byte);
    }
    switch (byte) {
        case 0xcc:
        case 0xcd:
        case 0xce:
        case 0xcf: {
            const uint64_t value = bigEndian(std::size_t{1} << (byte - 0xcc));
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                throw WireError("integer out of range");
            }
            return static_cast<int64_t>(value);
        }
        case 0xd0:
            return static_cast<int8_t>(bigEndian(1));
        case 0xd1:
            return static_cast<int16_t>(bigEndian(2));
        case 0xd2:
            return static_cast<int32_t>(bigEndian(4));
        case 0xd3:
            return static_cast<int64_t>(bigEndian(8));
        default:
            throw WireError("expected an integer");
    }
}

int32_t MsgPackReader::readInt32()
{
    const int64_t wide = readInt64();
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        throw WireError("integer out of 32-bit range");
    }
    return static_cast<int32_t>(wide);
}

double MsgPackReader::readDouble()
{
    // Realtime values are mostly numbers, written as float 64 or, where that loses nothing, float 32:
    // read them with one bounds check and a byte swap.
    const std::size_t left = size - at;
    const auto marker = left > 0 ? static_cast<uint8_t>(data[at]) : 0;
    if (marker == 0xcb && left >= 1 + sizeof(double)) {
        countElement();
        return fromBigEndian<double, uint64_t>(data + at + 1, at);
    }
    if (marker == 0xca && left >= 1 + sizeof(float)) {
        countElement();
        return fromBigEndian<float, uint32_t>(data + at + 1, at);
    }
    const uint8_t byte = peek();
    if (byte == 0xca || byte == 0xcb) {
        countElement();
        throw WireError("message ends early");
    }
    if (byte == 0xcf) {
        // An unsigned beyond int64 is still a number.
        countElement();
        ++at;
        return static_cast<double>(bigEndian(8));
    }
    try {
        return static_cast<double>(readInt64());
    } catch (const WireError &) {
        throw WireError("expected a number");
    }
}

std::string_view MsgPackReader::readString()
{
    countElement();
    const uint8_t byte = next();
    std::size_t length = 0;
    if (byte >= 0xa0 && byte <= 0xbf) {
        length = byte & 0x1fu;
    } else if (byte >= 0xd9 && byte <= 0xdb) {
        length = bigEndian(std::size_t{1} << (byte - 0xd9));
    } else {
        throw WireError("expected a string");
    }
    const char *start = take(length);
    return std::string_view(start, length);
}

bool MsgPackReader::nextIsNil() const
{
    return at < size && static_cast<uint8_t>(data[at]) == 0xc0;
}

void MsgPackReader::skip(int depth)
{
    skipAt(depth);
}

void MsgPackReader::skipAt(int depth)
{
    const uint8_t byte = peek();
    const bool is_map = (byte >= 0x80 && byte <= 0x8f) || byte == 0xde || byte == 0xdf;
    const bool is_array = (byte >= 0x90 && byte <= 0x9f) || byte == 0xdc || byte == 0xdd;
    if (is_map || is_array) {
        if (depth + 1 > kMaxNestingDepth) {
            throw WireError("message nested too deeply");
        }
        // Keys of an object are strings, as a tree parser demands.
        const std::size_t entries = is_map ? readMap() : readArray();
        for (std::size_t i = 0; i < entries; ++i) {
            if (is_map) {
                readString();
            }
            skipAt(depth + 1);
        }
        return;
    }
    countElement();
    ++at;
    if (byte <= 0x7f || byte >= 0xe0 || byte == 0xc0 || byte == 0xc2 || byte == 0xc3) {
        return;
    }
    if (byte >= 0xa0 && byte <= 0xbf) {
        take(byte & 0x1fu);
        return;
    }
    switch (byte) {
        case 0xcc:
        case 0xd0:
            take(1);
            return;
        case 0xcd:
        case 0xd1:
            take(2);
            return;
        case 0xca:
        case 0xce:
        case 0xd2:
            take(4);
            return;
        case 0xcb:
        case 0xcf:
        case 0xd3:
            take(8);
            return;
        case 0xc4:
        case 0xd9:
            take(bigEndian(1));
            return;
        case 0xc5:
        case 0xda:
            take(bigEndian(2));
            return;
        case 0xc6:
        case 0xdb:
            take(bigEndian(4));
            return;
        case 0xd4:
        case 0xd5:
        case 0xd6:
        case 0xd7:
        case 0xd8:
            take(1 + (std::size_t{1} << (byte - 0xd4)));
            return;
        case 0xc7:
        case 0xc8:
        case 0xc9: {
            const auto length = bigEndian(std::size_t{1} << (byte - 0xc7));
            take(1 + length);
            return;
        }
        default:
            throw WireError("not MessagePack");
    }
}

namespace
{

// The next value must be a string equal to text; any other value is passed over.
bool nextStringIs(MsgPackReader &reader, std::string_view text)
{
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
            const FrameStorage storage =
                lookup != nullptr && has_channel ? (*lookup)(header.channel) : FrameStorage{};
            read.unknown_channel = lookup != nullptr && has_channel && storage.types == nullptr;
            if (storage.types != nullptr) {
                readValuesInto(reader, header.channel, *storage.types, *storage.values);
                read.values_read = true;
            } else {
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
    if (!std::holds_alternative<T>(slot)) {
        slot.emplace<T>();
    }
    return std::get<T>(slot);
}

template <typename T, typename Read>
void readList(MsgPackReader &reader, std::vector<T> &list, Read read)
{
    const auto count = reader.readArray();
    list.resize(count);
    for (auto &element : list) {
        read(reader, element);
    }
}

void readFixedDoubles(MsgPackReader &reader, std::vector<double> &list, std::size_t count)
{
    readList(reader, list, [](MsgPackReader &r, double &value) { value = r.readDouble(); });
    if (list.size() != count) {
        throw WireError("expected " + std::to_string(count) + " numbers");
    }
}

void readPayload(MsgPackReader &reader, Payload &payload)
{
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
            reader.skip(4);
        }
    }
    if (seen != 15u) {
        throw WireError("payload lacks a member");
    }
}

void readGripper(MsgPackReader &reader, GripperStatus &status)
{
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
    slot.emplace<Enum>(static_cast<Enum>(reader.readInt32()));
}

void readValue(MsgPackReader &reader, ValueType type, korvu_protocol::Value &slot)
{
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
    return version && frame && params && reader.atEnd();
}

}  // namespace

bool readFrameHeader(const std::string &payload, FrameHeader &header)
{
    ParamsRead read;
    return readEnvelope(payload, header, nullptr, read);
}

bool readFrame(const std::string &payload, FrameHeader &header, const FrameStorageLookup &lookup)
{
    ParamsRead read;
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
    reader.seek(header.values_position);
    readValuesInto(reader, header.channel, types, values);
}

void readRobotMsgs(MsgPackReader &reader, std::vector<RobotMsg> &messages)
{
    readList(reader, messages, readRobotMsg);
}

}  // namespace korvu_wire
}  // namespace temla
