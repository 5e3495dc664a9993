/*
 * Helpers shared by the stream recorder and the recorded-stream test. splitFrames cuts a byte
 * stream into payloads, decodedMessage turns each message into comparable Json, and the remaining
 * helpers read frames through the frame reader or rewrite them through the writer. decodedMessage
 * stores each channel's type codes from results that carry "types" into the caller's ChannelTypes.
 * decodedFrame, readFrameDirectly and rewrittenFrame look the codes up there, so a channel's
 * result must be decoded before its frames. Frame values are decoded by type and encoded again, so
 * the Json shows what the decoders made of the bytes.
 */
#include "stream_recording.h"

#include <stdexcept>

#include "korvu_wire/frame_reader.h"
#include "korvu_wire/frame_writer.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"

namespace temla::korvu_wire::testing_support
{

std::vector<std::string> splitFrames(const std::string &bytes)
{
    std::vector<std::string> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < kFrameHeaderSize) {
            // Leftover bytes shorter than a header are an error, not an empty final frame.
            throw std::runtime_error("truncated frame header");
        }
        std::size_t size = 0;
        for (std::size_t i = 0; i < kFrameHeaderSize; ++i) {
            size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        at += kFrameHeaderSize;
        // Compared against the bytes that remain, so a huge announced size cannot wrap at + size
        // around.
        if (bytes.size() - at < size) {
            throw std::runtime_error("truncated frame body");
        }
        frames.push_back(bytes.substr(at, size));
        at += size;
    }
    return frames;
}

namespace
{

Json decodedFrame(const Json &params, const ChannelTypes &types)
{
    const int channel = asInt32(params.at("channel"));
    // A channel with no recorded result makes at() throw std::out_of_range, not WireError.
    const auto &codes = types.at(channel);
    const Json &values = params.at("values");
    // Each value is paired with the type code at the same position, so the two lengths must match.
    if (values.size() != codes.size()) {
        throw WireError("frame and topic differ in length");
    }
    Json decoded = Json::array();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        decoded.push_back(encodeValue(decodeValue(values[i], static_cast<ValueType>(codes[i]))));
    }
    return Json{{"channel", channel}, {"values", std::move(decoded)}};
}

}  // namespace

Json decodedMessage(const std::string &payload, Encoding encoding, ChannelTypes &types)
{
    Json message;
    Envelope envelope;
    std::string why;
    if (!deserialize(payload, encoding, message) || !parseEnvelope(message, envelope, why)) {
        throw WireError("unreadable message: " + why);
    }
    switch (envelope.kind) {
        case Envelope::Kind::Notification:
            if (envelope.method != kFrameNotification) {
                throw WireError("unexpected notification " + envelope.method);
            }
            return decodedFrame(envelope.params, types);
        case Envelope::Kind::Result:
            // Only object results with "types" register a channel, and a later result for the same
            // channel replaces the earlier one.
            if (envelope.result.is_object() && envelope.result.contains("types")) {
                types[asInt32(envelope.result.at("channel"))] = asIntVector(envelope.result.at("types"));
            }
            return Json{{"id", envelope.id}, {"result", envelope.result}};
        case Envelope::Kind::Error:
            // An error answer is reduced to its id and code.
            return Json{{"id", envelope.id}, {"error", envelope.error_code}};
        case Envelope::Kind::Request:
            break;
    }
    // Requests, and any kind the switch does not return for, end here.
    throw WireError("unexpected request");
}

namespace
{

std::vector<Value> readValues(const std::string &payload, const ChannelTypes &types, FrameHeader &header)
{
    std::vector<ValueType> typed;
    // Throws out_of_range if the channel's types were never recorded.
    for (const int code : types.at(header.channel)) {
        typed.push_back(static_cast<ValueType>(code));
    }
    std::vector<Value> values;
    readFrameValues(payload, header, typed, values);
    return values;
}

}  // namespace

std::string rewrittenFrame(const std::string &payload, const ChannelTypes &types)
{
    FrameHeader header;
    if (!readFrameHeader(payload, header)) {
        // An empty string means the payload is not a frame.
        return {};
    }
    const auto values = readValues(payload, types, header);
    std::string bytes;
    // Every value is passed as present.
    writeFrame(bytes, header.channel, std::vector<std::optional<Value>>(values.begin(), values.end()));
    return bytes;
}

Json readFrameDirectly(const std::string &payload, const ChannelTypes &types)
{
    FrameHeader header;
    if (!readFrameHeader(payload, header)) {
        // Null marks a payload that is not a frame, such as an answer, which the test expects for
        // those.
        return Json();
    }
    const auto values = readValues(payload, types, header);
    Json encoded = Json::array();
    for (const auto &value : values) {
        encoded.push_back(encodeValue(value));
    }
    return Json{{"channel", header.channel}, {"values", std::move(encoded)}};
}

}  // namespace temla::korvu_wire::testing_support
