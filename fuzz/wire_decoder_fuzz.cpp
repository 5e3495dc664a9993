// Feeds arbitrary bytes through everything that reads from the wire: both payload parsers, the
// envelope check, the decoder of every realtime value type and the frame reader, which must accept
// exactly the frames the tree accepts, with the same values. Nothing may crash, hang or grow
// without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "korvu_wire/codec.h"
#include "korvu_wire/frame_reader.h"
#include "korvu_wire/values.h"

namespace wire = temla::korvu_wire;

namespace
{

// The frame's values as the tree path reads them (null when it rejects them), encoded again.
wire::Json viaTree(const wire::Json &values, const std::vector<wire::ValueType> &types)
{
    if (!values.is_array() || values.size() != types.size()) {
        return wire::Json();
    }
    wire::Json decoded = wire::Json::array();
    try {
        for (std::size_t i = 0; i < types.size(); ++i) {
            decoded.push_back(wire::encodeValue(wire::decodeValue(values[i], types[i])));
        }
    } catch (const wire::WireError &) {
        return wire::Json();
    }
    return decoded;
}

wire::Json encoded(const std::vector<wire::Value> &values)
{
    wire::Json json = wire::Json::array();
    for (const auto &value : values) {
        json.push_back(wire::encodeValue(value));
    }
    return json;
}

wire::Json viaReader(const std::string &bytes, const wire::FrameHeader &header,
                     const std::vector<wire::ValueType> &types)
{
    std::vector<wire::Value> values;
    try {
        wire::readFrameValues(bytes, header, types, values);
    } catch (const wire::WireError &) {
        return wire::Json();
    }
    return encoded(values);
}

// The frame's values as the one-pass reader reads them for a channel of these types (null when it
// does not take the frame), encoded again.
wire::Json viaOnePass(const std::string &bytes, const std::vector<wire::ValueType> &types)
{
    std::vector<wire::Value> values;
    wire::FrameHeader header;
    try {
        if (!wire::readFrame(bytes, header, [&](int) { return wire::FrameStorage{&types, &values}; })) {
            return wire::Json();
        }
    } catch (const wire::WireError &) {
        return wire::Json();
    }
    return encoded(values);
}

// A frame the reader takes must be one the tree path takes as a frame, with the same values for
// every value type; the one-pass reader takes exactly what the header and the values readers take.
void compareFrameReader(const std::string &bytes, const wire::Json *message)
{
    wire::FrameHeader header;
    bool is_frame = false;
    try {
        is_frame = wire::readFrameHeader(bytes, header);
    } catch (const wire::WireError &) {
    }
    if (!is_frame) {
        if (!viaOnePass(bytes, {wire::ValueType::VectorDouble}).is_null()) {
            std::abort();
        }
        return;
    }
    wire::Envelope envelope;
    std::string why;
    if (message == nullptr || !wire::parseEnvelope(*message, envelope, why) ||
        envelope.kind != wire::Envelope::Kind::Notification || !envelope.params.contains("values")) {
        std::abort();
    }
    const auto &values = envelope.params["values"];
    const std::size_t count = values.is_array() ? values.size() : 0;
    for (int code = 0; wire::isValueType(code); ++code) {
        const std::vector<wire::ValueType> types(count, static_cast<wire::ValueType>(code));
        const wire::Json read = viaReader(bytes, header, types);
        if (read != viaTree(values, types) || viaOnePass(bytes, types) != read) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    {
        wire::Json message;
        const bool parsed = wire::deserialize(bytes, wire::Encoding::MsgPack, message);
        compareFrameReader(bytes, parsed ? &message : nullptr);
    }
    for (const auto encoding : {wire::Encoding::Json, wire::Encoding::MsgPack}) {
        wire::Json message;
        if (!wire::deserialize(bytes, encoding, message)) {
            continue;
        }
        wire::Envelope envelope;
        std::string why;
        wire::parseEnvelope(message, envelope, why);
        for (int type = 0; wire::isValueType(type); ++type) {
            try {
                wire::decodeValue(message, static_cast<wire::ValueType>(type));
            } catch (const wire::WireError &) {
            }
        }
        try {
            wire::asOutputMap(message);
        } catch (const wire::WireError &) {
        }
        try {
            wire::asKinematicsParam(message);
        } catch (const wire::WireError &) {
        }
    }
    return 0;
}
