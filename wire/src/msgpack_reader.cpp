/*
 * Reads MessagePack from a byte range through a cursor `at`, checking every read against `size`
 * and throwing WireError on malformed input. Each typed read consumes one value and rejects any
 * other type. countElement caps how many values one reader may consume, and container rejects
 * counts the remaining bytes cannot hold, so an inflated length fails at once. skip passes over a
 * value of any type, including maps and arrays nested up to kMaxNestingDepth, so callers can step
 * over members they do not need.
 */
#include "korvu_wire/msgpack_reader.h"

#include <cstring>
#include <limits>

#include "korvu_wire/codec.h"
#include "korvu_wire/values.h"

namespace temla
{
namespace korvu_wire
{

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
    // Little-endian hosts reverse the bytes; on big-endian hosts the copied bits are already in
    // order.
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        if constexpr (sizeof(Bits) == 8) {
            bits = __builtin_bswap64(bits);
        } else {
            bits = __builtin_bswap32(bits);
        }
    }
    // The caller passes data + at + 1, so at moves over the marker the caller already checked as
    // well as the payload.
    at += 1 + sizeof bits;
    Number value = 0;
    // memcpy reinterprets the integer bits as float or double without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

uint8_t MsgPackReader::peek() const
{
    // peek checks the end but leaves at where it is.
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
    // Written as count > size - at so that a huge count cannot overflow at + count. size - at
    // never wraps because at stays at or below size.
    if (count > size - at) {
        throw WireError("message ends early");
    }
    const char *start = data + at;
    at += count;
    return start;
}

// Example: the bytes 0x01 0x2c with bytes 2 give 300.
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
    // Typed reads, containers and skipped scalars all count, so a message of many tiny values
    // fails once elements passes kMaxElements.
    if (++elements > kMaxElements) {
        throw WireError("message holds too many values");
    }
}

// Each entry takes at least one byte per item, so a count beyond the bytes left is a lie.
std::size_t MsgPackReader::container(std::size_t count, std::size_t items_per_entry)
{
    // Example: a map announcing 10 pairs with 15 bytes left fails, since 10 > 15 / 2 = 7.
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
        // The low nibble is the fixarray count. 0xdc carries a 16-bit count and 0xdd a 32-bit one.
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
    // 0x00 to 0x7f is a positive fixint holding its own value. 0xe0 to 0xff is a negative fixint,
    // so 0xfb reads as -5.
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
            // The unsigned forms take 1 shifted by the marker's distance from 0xcc, giving 1, 2, 4
            // or 8 bytes. Only uint 64 can exceed int64 and be rejected.
            const uint64_t value = bigEndian(std::size_t{1} << (byte - 0xcc));
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                throw WireError("integer out of range");
            }
            return static_cast<int64_t>(value);
        }
        case 0xd0:
            // Narrowing to the form's width before widening restores the sign: 0xd0 0x9c gives
            // -100.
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
    // Any integer form is accepted when the value fits, so 0xcd 0x01 0x2c gives 300, while any
    // value of 2^31 or more fails.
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
    // marker is 0 when nothing is left, a byte that matches neither float form, so the peek below
    // reports the end.
    const auto marker = left > 0 ? static_cast<uint8_t>(data[at]) : 0;
    // The fast path runs only when all payload bytes are present. countElement comes first so the
    // value limit applies here as on every other path.
    if (marker == 0xcb && left >= 1 + sizeof(double)) {
        countElement();
        return fromBigEndian<double, uint64_t>(data + at + 1, at);
    }
    if (marker == 0xca && left >= 1 + sizeof(float)) {
        countElement();
        return fromBigEndian<float, uint32_t>(data + at + 1, at);
    }
    const uint8_t byte = peek();
    // A float marker without its full payload is a truncated message, not a wrong type.
    if (byte == 0xca || byte == 0xcb) {
        countElement();
        throw WireError("message ends early");
    }
    if (byte == 0xcf) {
        // An unsigned beyond int64 is still a number.
        countElement();
        // at skips the marker here because bigEndian reads only the payload. A uint 64 above the
        // int64 range, which readInt64 rejects, still converts to a double.
        ++at;
        return static_cast<double>(bigEndian(8));
    }
    try {
        // Every other integer form converts to a double. Any WireError from that path is reported
        // as expected a number.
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
        // str 8, 16 and 32 carry a 1-, 2- or 4-byte length. The returned view points into the
        // message bytes and is valid only while they are.
        length = bigEndian(std::size_t{1} << (byte - 0xd9));
    } else {
        throw WireError("expected a string");
    }
    const char *start = take(length);
    return std::string_view(start, length);
}

bool MsgPackReader::nextIsNil() const
{
    // Neither consumes nor counts the nil, so the caller must still read or skip it.
    return at < size && static_cast<uint8_t>(data[at]) == 0xc0;
}

void MsgPackReader::skip(int depth)
{
    skipAt(depth);
}

// depth counts the containers already open. A chain of single-element arrays therefore fails at
// kMaxNestingDepth instead of recursing without bound.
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
    // For scalars the marker is counted and consumed here, and the cases below take only the
    // payload.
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
        // bin and str 8, 16 and 32 carry a length after the marker, which bigEndian reads before
        // take steps over the bytes.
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
            // fixext forms carry a type byte plus 1, 2, 4, 8 or 16 data bytes, so 0xd6 takes 1 + 4
            // = 5.
            take(1 + (std::size_t{1} << (byte - 0xd4)));
            return;
        case 0xc7:
        case 0xc8:
        case 0xc9: {
            // ext 8, 16 and 32 carry a length and then a type byte before the data, hence 1 +
            // length.
            const auto length = bigEndian(std::size_t{1} << (byte - 0xc7));
            take(1 + length);
            return;
        }
        default:
            // 0xc1 is the only marker left unhandled; MessagePack never uses it.
            throw WireError("not MessagePack");
    }
}

}  // namespace korvu_wire
}  // namespace temla
