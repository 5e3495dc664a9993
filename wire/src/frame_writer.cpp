/*
 * Encodes values as MessagePack into a string buffer and uses that to build a frame notification.
 * Each map, array, string and integer gets the shortest form its size or value allows. Every
 * MsgPackWriter method funnels through header(), which appends one tag byte and then a big-endian
 * count or value to `out`. writeFrame emits a three-pair map of the JSON-RPC version, the
 * protocol's method name and a params map of channel and values. Present values are dispatched
 * over the variant by ValueWriter and absent ones become nil. Payload, gripper and robot-message
 * structures become maps whose keys go out in sorted order.
 */
#include "korvu_wire/frame_writer.h"

#include <cstring>
#include <limits>

#include "korvu_protocol/protocol.h"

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

// Writes the tag, then the low `bytes` bytes of value, most significant first. With bytes 0 only
// the tag goes out, which is how the fix forms carry their value inside the tag byte. Example:
// header(0xcd, 300, 2) appends 0xcd, 0x01, 0x2c.
void MsgPackWriter::header(uint8_t tag, uint64_t value, std::size_t bytes)
{
    out.push_back(static_cast<char>(tag));
    // The i-- > 0 test counts down from bytes - 1 to 0 without the unsigned index wrapping below
    // zero.
    for (std::size_t i = bytes; i-- > 0;) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
    }
}

void MsgPackWriter::map(std::size_t pairs)
{
    // Up to 15 pairs fit in the low nibble of the fixmap tag, so 3 pairs is the single byte 0x83.
    // Larger counts take a 16- or 32-bit length after 0xde or 0xdf.
    if (pairs <= 15) {
        header(static_cast<uint8_t>(0x80u | pairs), 0, 0);
    } else if (pairs <= 0xffff) {
        header(0xde, pairs, 2);
    } else {
        header(0xdf, pairs, 4);
    }
}

void MsgPackWriter::array(std::size_t count)
{
    // Same scheme as map(): 20 elements give 0xdc 0x00 0x14, and 5 give 0x95.
    if (count <= 15) {
        header(static_cast<uint8_t>(0x90u | count), 0, 0);
    } else if (count <= 0xffff) {
        header(0xdc, count, 2);
    } else {
        header(0xdd, count, 4);
    }
}

void MsgPackWriter::string(std::string_view text)
{
    const auto length = text.size();
    // Up to 31 bytes fit in the fixstr tag. A 40-byte string gives 0xd9 0x28 and then its bytes.
    if (length <= 31) {
        header(static_cast<uint8_t>(0xa0u | length), 0, 0);
    } else if (length <= 0xff) {
        header(0xd9, length, 1);
    } else if (length <= 0xffff) {
        header(0xda, length, 2);
    } else {
        header(0xdb, length, 4);
    }
    // The length counts bytes, not characters, so the text is copied unchanged after the header.
    out.append(text.data(), length);
}

void MsgPackWriter::integer(int64_t value)
{
    // Non-negative values use the smallest unsigned form. 0 to 127 is a one-byte positive fixint,
    // while 200 becomes 0xcc 0xc8.
    if (value >= 0) {
        const auto unsigned_value = static_cast<uint64_t>(value);
        if (unsigned_value <= 0x7f) {
            header(static_cast<uint8_t>(unsigned_value), 0, 0);
        } else if (unsigned_value <= 0xff) {
            header(0xcc, unsigned_value, 1);
        } else if (unsigned_value <= 0xffff) {
            header(0xcd, unsigned_value, 2);
        } else if (unsigned_value <= 0xffffffffu) {
            header(0xce, unsigned_value, 4);
        } else {
            header(0xcf, unsigned_value, 8);
        }
        return;
    }
    // Negative values keep their two's-complement bits, trimmed to as many low bytes as the chosen
    // form needs. -32 to -1 is a negative fixint whose byte is the value itself, so -5 gives 0xfb
    // and -100 gives 0xd0 0x9c.
    const auto bits = static_cast<uint64_t>(value);
    if (value >= -32) {
        header(static_cast<uint8_t>(bits & 0xffu), 0, 0);
    } else if (value >= std::numeric_limits<int8_t>::min()) {
        header(0xd0, bits & 0xffu, 1);
    } else if (value >= std::numeric_limits<int16_t>::min()) {
        header(0xd1, bits & 0xffffu, 2);
    } else if (value >= std::numeric_limits<int32_t>::min()) {
        header(0xd2, bits & 0xffffffffu, 4);
    } else {
        header(0xd3, bits, 8);
    }
}

void MsgPackWriter::number(double value)
{
    // A value a float holds exactly goes as a float, as serialize() writes it.
    const bool fits_float = value >= static_cast<double>(std::numeric_limits<float>::lowest()) &&
                            value <= static_cast<double>(std::numeric_limits<float>::max()) &&
                            static_cast<double>(static_cast<float>(value)) == value;
    // The range test comes before the float round trip, so an out-of-range value is never
    // narrowed, which would be undefined. NaN and infinities fail that test and go as float 64, as
    // does 0.1, which a float cannot hold exactly.
    if (fits_float) {
        const auto narrow = static_cast<float>(value);
        uint32_t bits = 0;
        // memcpy reads the float's bit pattern without breaking aliasing rules, and header writes
        // it big-endian. Example: 1.5 is written as 0xca 0x3f 0xc0 0x00 0x00.
        std::memcpy(&bits, &narrow, sizeof bits);
        header(0xca, bits, 4);
        return;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    header(0xcb, bits, 8);
}

void MsgPackWriter::boolean(bool value)
{
    // 0xc3 is true and 0xc2 is false.
    header(value ? 0xc3 : 0xc2, 0, 0);
}

void MsgPackWriter::nil()
{
    header(0xc0, 0, 0);
}

namespace
{

// Members in name order, as a tree keeps them.
void writePayload(MsgPackWriter &writer, const Payload &payload)
{
    writer.map(4);
    const auto numbers = [&writer](const std::vector<double> &values) {
        writer.array(values.size());
        for (const double value : values) {
            writer.number(value);
        }
    };
    writer.string("aom");
    // The Payload tuple holds mass, cog, aom and inertia at indices 0 to 3, so the gets are taken
    // out of index order to follow the key order.
    numbers(std::get<2>(payload));
    writer.string("cog");
    numbers(std::get<1>(payload));
    writer.string("inertia");
    numbers(std::get<3>(payload));
    writer.string("mass");
    writer.number(std::get<0>(payload));
}

void writeGripper(MsgPackWriter &writer, const GripperStatus &status)
{
    // The pair count must match the keys written below. Otherwise a reader takes the bytes that
    // follow as further members, or runs out of them.
    writer.map(7);
    writer.string("connected");
    writer.boolean(status.connected);
    writer.string("enabled");
    writer.boolean(status.enabled);
    writer.string("error_code");
    writer.integer(status.error_code);
    writer.string("force");
    writer.number(status.force);
    writer.string("name");
    writer.string(status.name);
    writer.string("position");
    writer.number(status.position);
    writer.string("speed");
    writer.number(status.speed);
}

void writeRobotMsg(MsgPackWriter &writer, const RobotMsg &message)
{
    // Five pairs, one per key below. The args array may be empty, which writes the single byte
    // 0x90.
    writer.map(5);
    writer.string("args");
    writer.array(message.args.size());
    for (const auto &arg : message.args) {
        writer.string(arg);
    }
    writer.string("code");
    writer.integer(message.code);
    writer.string("level");
    writer.integer(message.level);
    writer.string("source");
    writer.string(message.source);
    writer.string("timestamp");
    writer.integer(message.timestamp);
}

// Visitor over korvu_protocol::Value with one overload per alternative; std::visit fails to
// compile for any alternative no overload accepts. Enums go out as their int32 values.
struct ValueWriter {
    MsgPackWriter &writer;

    void operator()(bool value) const { writer.boolean(value); }
    void operator()(int32_t value) const { writer.integer(value); }
    void operator()(int64_t value) const { writer.integer(value); }
    void operator()(double value) const { writer.number(value); }
    void operator()(const std::vector<double> &values) const
    {
        writer.array(values.size());
        for (const double value : values) {
            writer.number(value);
        }
    }
    void operator()(const std::vector<int32_t> &values) const
    {
        writer.array(values.size());
        for (const int32_t value : values) {
            writer.integer(value);
        }
    }
    void operator()(const std::vector<JointStateType> &values) const
    {
        writer.array(values.size());
        for (const auto value : values) {
            writer.integer(static_cast<int32_t>(value));
        }
    }
    void operator()(RobotModeType value) const { writer.integer(static_cast<int32_t>(value)); }
    void operator()(SafetyModeType value) const { writer.integer(static_cast<int32_t>(value)); }
    void operator()(RuntimeState value) const { writer.integer(static_cast<int32_t>(value)); }
    void operator()(const Payload &value) const { writePayload(writer, value); }
    void operator()(const std::vector<GripperStatus> &values) const
    {
        writer.array(values.size());
        for (const auto &status : values) {
            writeGripper(writer, status);
        }
    }
    void operator()(const std::vector<RobotMsg> &values) const
    {
        writer.array(values.size());
        for (const auto &message : values) {
            writeRobotMsg(writer, message);
        }
    }
};

}  // namespace

void MsgPackWriter::value(const korvu_protocol::Value &value)
{
    std::visit(ValueWriter{*this}, value);
}

// Example: channel 2 with values {true, absent} gives params {channel: 2, values: [true, nil]}.
// Each position in values keeps its slot even when it holds nothing.
void writeFrame(std::string &out, int channel,
                const std::vector<std::optional<korvu_protocol::Value>> &values)
{
    MsgPackWriter writer(out);
    writer.map(3);
    writer.string("jsonrpc");
    writer.string("2.0");
    writer.string("method");
    writer.string(korvu_protocol::kFrameNotification);
    writer.string("params");
    writer.map(2);
    writer.string("channel");
    writer.integer(channel);
    writer.string("values");
    writer.array(values.size());
    for (const auto &value : values) {
        if (value) {
            writer.value(*value);
        } else {
            writer.nil();
        }
    }
}

}  // namespace korvu_wire
}  // namespace temla
