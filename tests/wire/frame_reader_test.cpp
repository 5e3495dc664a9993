// The frame reader accepts exactly what decoding through a tree accepts, and reads it to the same
// values; messages that are not frames go the general way. The frame writer writes what the tree
// would.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvu_wire/codec.h"
#include "korvu_wire/frame_reader.h"
#include "korvu_wire/frame_writer.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"

namespace
{

namespace wire = temla::korvu_wire;
using wire::Json;
using wire::ValueType;

// Wraps one value in a MsgPack frame notification; channel 3 is what viaReader checks for.
std::string framePayload(const Json &value, int channel = 3)
{
    return wire::serialize(
        wire::makeNotification(wire::kFrameNotification,
                               Json{{"channel", channel}, {"values", Json::array({value})}}),
        wire::Encoding::MsgPack);
}

// The value as the tree path decodes it, encoded again; null when it rejects it.
Json viaTree(const Json &value, ValueType type)
{
    try {
        return wire::encodeValue(wire::decodeValue(value, type));
    } catch (const wire::WireError &) {
        // A null result stands for rejection, so a reader rejection in viaReader compares equal to
        // it.
        return Json();
    }
}

// The value as the frame reader reads it into storage, in two passes (header, then values) and in
// one, which must agree; null when it rejects it.
Json viaReader(const std::string &payload, ValueType type, std::vector<wire::Value> &storage)
{
    wire::FrameHeader header;
    // EXPECT rather than ASSERT, so that a failure is reported and the value check still runs.
    EXPECT_TRUE(wire::readFrameHeader(payload, header));
    EXPECT_EQ(header.channel, 3);
    Json two_pass;
    try {
        wire::readFrameValues(payload, header, {type}, storage);
        two_pass = wire::encodeValue(storage.at(0));
    } catch (const wire::WireError &) {
    }
    const std::vector<ValueType> types{type};
    // The lookup maps the channel to the types and storage to fill. readFrame returns false when
    // the payload is not a frame.
    const bool one_pass = wire::readFrame(payload, header, [&](int channel) {
        EXPECT_EQ(channel, 3);
        return wire::FrameStorage{&types, &storage};
    });
    // The one-pass read writes into the same storage, so it must fully overwrite what the two-pass
    // read left there.
    EXPECT_EQ(one_pass ? wire::encodeValue(storage.at(0)) : Json(), two_pass);
    return two_pass;
}

TEST(FrameReader, AgreesWithTheTreeOnEveryTypeAndValue)
{
    // Message-shaped values: one complete, one without args and one with an unknown nested member,
    // to see whether both paths accept or reject them alike.
    const Json msg{{"timestamp", 5}, {"level", 1}, {"code", 30045}, {"source", "R1"}, {"args", {"a", "b"}}};
    Json msg_without_args = msg;
    msg_without_args.erase("args");
    Json msg_extra = msg;
    msg_extra["extra"] = {{"deep", {1, 2}}};
    const Json payload{
        {"mass", 1.5}, {"cog", {0, 0, 0.1}}, {"aom", {0, 0, 0}}, {"inertia", {1, 0, 0, 0, 1, 0, 0, 0, 1}}};
    Json short_payload = payload;
    short_payload["cog"] = {0, 0};
    // Integers straddle the MsgPack widths: 127 is the last positive fixint, -33 needs int8, 300
    // needs uint16 and -40000 needs int32. The 300-character string no longer fits str8. Every
    // value is tried against every type.
    const Json values[] = {true,
                           false,
                           0,
                           -1,
                           127,
                           -33,
                           300,
                           -40000,
                           std::numeric_limits<int32_t>::max(),
                           std::numeric_limits<int32_t>::min(),
                           int64_t{1} << 40,
                           -(int64_t{1} << 40),
                           std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<uint64_t>::max(),
                           0.5,
                           1e300,
                           -2.25,
                           "text",
                           std::string(300, 'x'),
                           nullptr,
                           Json::array(),
                           Json::array({1, 2.5, -3}),
                           Json::array({1, 2, 3}),
                           Json::array({true}),
                           payload,
                           short_payload,
                           Json::array({Json{{"name", "g1"}, {"force", 2.5}}}),
                           Json::array({Json{{"connected", true}}}),
                           Json::array({msg, msg_extra}),
                           Json::array({msg_without_args}),
                           Json::object()};
    // Walks the type codes from 0 up to the first one isValueType rejects.
    for (int code = 0; wire::isValueType(code); ++code) {
        const auto type = static_cast<ValueType>(code);
        // Storage is reused across values, so stale contents from an earlier value would show up
        // as a mismatch.
        std::vector<wire::Value> storage;
        for (const auto &value : values) {
            SCOPED_TRACE("type " + std::to_string(code) + " value " + value.dump());
            const Json tree = viaTree(value, type);
            EXPECT_EQ(viaReader(framePayload(value), type, storage), tree);
            if (!tree.is_null()) {
                // The writer's bytes are those of the tree it skips.
                std::string written;
                // The writer takes the decoded value, and its bytes are compared with a frame
                // built from the tree's re-encoded Json.
                wire::writeFrame(written, 3, {wire::decodeValue(value, type)});
                EXPECT_EQ(written, framePayload(tree));
            }
        }
    }
}

TEST(FrameReader, LeavesEverythingButFramesToTheGeneralPath)
{
    const Json frame_params{{"channel", 1}, {"values", Json::array()}};
    // Lookalikes of a frame: a result, a request with the frame method, another method, a wrong
    // jsonrpc version, a non-integer channel, a missing channel, array params and a trailing byte.
    const std::string others[] = {
        wire::serialize(wire::makeResult(4, frame_params), wire::Encoding::MsgPack),
        wire::serialize(wire::makeRequest(4, wire::kFrameNotification, frame_params),
                        wire::Encoding::MsgPack),
        wire::serialize(wire::makeNotification("other", frame_params), wire::Encoding::MsgPack),
        wire::serialize(Json{{"jsonrpc", "1.0"}, {"method", "frame"}, {"params", frame_params}},
                        wire::Encoding::MsgPack),
        wire::serialize(wire::makeNotification(wire::kFrameNotification,
                                               Json{{"channel", 1.5}, {"values", Json::array()}}),
                        wire::Encoding::MsgPack),
        wire::serialize(wire::makeNotification(wire::kFrameNotification, Json{{"values", Json::array()}}),
                        wire::Encoding::MsgPack),
        wire::serialize(wire::makeNotification(wire::kFrameNotification, Json::array({1, 2})),
                        wire::Encoding::MsgPack),
        framePayload(1) + "x",
    };
    for (const auto &payload : others) {
        wire::FrameHeader header;
        // Starts true so that only a false return or a WireError counts as a pass.
        bool is_frame = true;
        try {
            is_frame = wire::readFrameHeader(payload, header);
        } catch (const wire::WireError &) {
            is_frame = false;
        }
        EXPECT_FALSE(is_frame);
        std::vector<wire::Value> storage;
        const std::vector<ValueType> types;
        bool one_pass = true;
        try {
            one_pass = wire::readFrame(payload, header, [&](int) {
                return wire::FrameStorage{&types, &storage};
            });
        } catch (const wire::WireError &) {
            one_pass = false;
        }
        EXPECT_FALSE(one_pass);
    }
    // A frame of a channel the lookup does not know is not taken.
    wire::FrameHeader header;
    // An empty FrameStorage from the lookup is how an unknown channel is signalled.
    EXPECT_FALSE(wire::readFrame(framePayload(1), header, [](int) { return wire::FrameStorage{}; }));
}

TEST(FrameReader, HoldsTheTreesBounds)
{
    // Nesting beyond the limit in a member nobody reads, and a count no payload can hold.
    Json deep = 1;
    // Each pass adds one array level, and the envelope and "extra" add more. The depth check still
    // applies to a member the frame path never reads, both in the header read and in the one-pass
    // read.
    for (int i = 0; i < wire::kMaxNestingDepth; ++i) {
        deep = Json::array({deep});
    }
    Json message =
        wire::makeNotification(wire::kFrameNotification, Json{{"channel", 3}, {"values", Json::array()}});
    message["extra"] = deep;
    wire::FrameHeader header;
    const std::string too_deep = wire::serialize(message, wire::Encoding::MsgPack);
    EXPECT_THROW(wire::readFrameHeader(too_deep, header), wire::WireError);
    const std::vector<ValueType> no_types;
    std::vector<wire::Value> storage;
    EXPECT_THROW(wire::readFrame(too_deep, header,
                                 [&](int) {
                                     return wire::FrameStorage{&no_types, &storage};
                                 }),
                 wire::WireError);

    const std::string huge_array = "\xdd\xff\xff\xff\xff";
    wire::MsgPackReader reader(huge_array.data(), huge_array.size());
    // readArray has to throw on the announced count rather than go on to read that many elements.
    EXPECT_THROW(reader.readArray(), wire::WireError);
}

}  // namespace
