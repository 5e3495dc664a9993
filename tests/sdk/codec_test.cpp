/*
 * Exercises the wire layer end to end. Envelopes built by the make helpers are serialized,
 * deserialized and parsed back in both JSON and MessagePack. Malformed envelopes and hostile byte
 * streams are checked for rejection, and the frame header is pinned to big-endian order. Each
 * realtime value type is encoded, round-tripped and decoded. roundTrip is the shared helper for
 * the round-trip checks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvu_sdk/input_parser.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/values.h"

namespace
{

namespace wire = temla::korvu_wire;
using temla::common_interface::GripperStatus;
using temla::common_interface::JointStateType;
using temla::common_interface::Payload;
using temla::common_interface::RobotModeType;
using temla::common_interface::RobotMsg;
using temla::common_interface::RuntimeState;
using temla::common_interface::SafetyModeType;
using temla::korvu_sdk::InputParser;
using wire::Encoding;
using wire::Envelope;
using wire::Json;

// Passes message through serialize and then deserialize with the same encoding. A failed
// deserialize is reported through EXPECT_TRUE, which does not stop the test, so back is returned
// even then.
Json roundTrip(const Json &message, Encoding encoding)
{
    Json back;
    EXPECT_TRUE(wire::deserialize(wire::serialize(message, encoding), encoding, back));
    return back;
}

TEST(Envelope, EveryKindSurvivesBothEncodings)
{
    // e is reused across the five parses within one encoding, so checks such as has_id being false
    // only hold if parseEnvelope resets fields it does not find.
    for (const auto encoding : {Encoding::Json, Encoding::MsgPack}) {
        Envelope e;
        std::string why;
        ASSERT_TRUE(wire::parseEnvelope(
            roundTrip(wire::makeRequest(7, "RobotConfig.getDof", {"rob1"}), encoding), e, why));
        EXPECT_EQ(e.kind, Envelope::Kind::Request);
        EXPECT_EQ(e.id, 7);
        EXPECT_EQ(e.method, "RobotConfig.getDof");
        EXPECT_EQ(e.params, Json::array({"rob1"}));

        ASSERT_TRUE(wire::parseEnvelope(roundTrip(wire::makeResult(8, {1, 2}), encoding), e, why));
        EXPECT_EQ(e.kind, Envelope::Kind::Result);
        EXPECT_EQ(e.id, 8);
        EXPECT_EQ(e.result, Json::array({1, 2}));

        ASSERT_TRUE(wire::parseEnvelope(
            roundTrip(wire::makeError(9, -202, "no robot", {{"robot", "x"}}), encoding), e, why));
        EXPECT_EQ(e.kind, Envelope::Kind::Error);
        EXPECT_EQ(e.error_code, -202);
        EXPECT_EQ(e.error_message, "no robot");
        EXPECT_EQ(e.error_data["robot"], "x");

        // An id of -1 given to makeError yields an error envelope that, after the round trip,
        // reports no id.
        ASSERT_TRUE(wire::parseEnvelope(roundTrip(wire::makeError(-1, -32700, "parse"), encoding), e, why));
        EXPECT_FALSE(e.has_id);

        ASSERT_TRUE(wire::parseEnvelope(
            roundTrip(wire::makeNotification("frame", {{"channel", 0}}), encoding), e, why));
        EXPECT_EQ(e.kind, Envelope::Kind::Notification);
        EXPECT_FALSE(e.has_id);
    }
}

TEST(Envelope, MalformedEnvelopesAreRejected)
{
    // Each entry breaks one rule: a non-object, a missing or wrong jsonrpc version, a string id,
    // an id with neither result nor method, a result with no id, a non-string method, scalar
    // params, a non-object error, a fractional code, a code of 1<<40 beyond 32-bit range, or an
    // error with no message.
    const std::vector<Json> bad = {
        Json::array(),
        Json{{"id", 1}, {"result", 1}},
        Json{{"jsonrpc", "1.0"}, {"id", 1}, {"result", 1}},
        Json{{"jsonrpc", "2.0"}, {"id", "one"}, {"result", 1}},
        Json{{"jsonrpc", "2.0"}, {"id", 1}},
        Json{{"jsonrpc", "2.0"}, {"result", 1}},
        Json{{"jsonrpc", "2.0"}, {"method", 5}},
        Json{{"jsonrpc", "2.0"}, {"method", "m"}, {"params", 5}},
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", "bad"}},
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", 1.5}, {"message", "x"}}}},
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", 1LL << 40}, {"message", "x"}}}},
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", 1}}}},
    };
    for (const auto &message : bad) {
        Envelope e;
        std::string why;
        EXPECT_FALSE(wire::parseEnvelope(message, e, why)) << message.dump();
        // A rejection must also explain itself, so why is never left empty on failure.
        EXPECT_FALSE(why.empty());
    }
}

TEST(Deserialize, RejectsGarbageAndDeepNesting)
{
    Json out;
    // Truncated JSON and empty input fail rather than yielding a partial or null document.
    EXPECT_FALSE(wire::deserialize("{\"a\":", Encoding::Json, out));
    EXPECT_FALSE(wire::deserialize("", Encoding::Json, out));
    EXPECT_FALSE(wire::deserialize(std::string("\xc1", 1), Encoding::MsgPack, out));
    EXPECT_FALSE(wire::deserialize(std::string("\xdd\xff\xff\xff\xff", 5), Encoding::MsgPack,
                                   out));  // huge array claim

    // Nesting exactly kMaxNestingDepth arrays deep is accepted and one more level is rejected, so
    // the limit is inclusive.
    const int ok_depth = wire::kMaxNestingDepth;
    EXPECT_TRUE(
        wire::deserialize(std::string(ok_depth, '[') + std::string(ok_depth, ']'), Encoding::Json, out));
    EXPECT_FALSE(wire::deserialize(std::string(ok_depth + 1, '[') + std::string(ok_depth + 1, ']'),
                                   Encoding::Json, out));
    // A flat array of tiny elements would build a document far larger than its frame.
    const auto flat = [](std::size_t count) {
        // Writes count as four bytes, most significant first (shifts 24, 16, 8, 0), then appends
        // count one-byte elements; for count 5 the four bytes are 00 00 00 05.
        std::string bytes = "\xdd";
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>((count >> shift) & 0xff));
        }
        return bytes + std::string(count, '\xc0');
    };
    // The cap is exclusive: kMaxElements - 1 elements decode and kMaxElements do not.
    EXPECT_TRUE(wire::deserialize(flat(wire::kMaxElements - 1), Encoding::MsgPack, out));
    EXPECT_FALSE(wire::deserialize(flat(wire::kMaxElements), Encoding::MsgPack, out));
    // A million nested one-element arrays would overflow the stack of a recursive reader.
    EXPECT_FALSE(wire::deserialize(std::string(1000000, '\x91'), Encoding::MsgPack, out));
}

TEST(FrameHeader, IsBigEndianLength)
{
    // 0x01020304 comes out as bytes 01 02 03 04, most significant first, and a small length such
    // as 5 is zero-padded to the fixed four bytes.
    EXPECT_EQ(wire::encodeFrameHeader(0x01020304), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(wire::encodeFrameHeader(5), std::string("\x00\x00\x00\x05", 4));
}

TEST(Values, EveryRealtimeTypeRoundTripsThroughMsgPack)
{
    // Values sit at edges. The int32 minimum is written as -2147483647 - 1 so the literal stays an
    // int. Other cases include an empty vector, an empty and a non-ASCII string in RobotMsg args,
    // and an all-zero RobotMsg.
    const std::vector<InputParser::Value> values = {
        false,
        int32_t{-2147483647 - 1},
        int64_t{-(int64_t{1} << 62)},
        -0.125,
        std::vector<double>{},
        std::vector<int32_t>{0, -1, 2147483647},
        std::vector<JointStateType>{JointStateType::PowerOff, JointStateType::Collision},
        RobotModeType::PowerOffing,
        SafetyModeType::Fault,
        RuntimeState::Paused,
        Payload{2.0, {1, 2, 3}, {4, 5, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        std::vector<GripperStatus>{{"left", true, true, 0, 1.0, 2.0, 3.0},
                                   {"right", false, false, 7, 0, 0, 0}},
        std::vector<RobotMsg>{{1, 2, 3, "src:42", {"a", "", "ü"}}, {0, 0, 0, "", {}}},
    };
    for (const auto &value : values) {
        // decodeValue is told the type explicitly, taken here from the original variant.
        const auto type = wire::typeOf(value);
        // The encoded value travels as the single element of an array and is read back with at(0).
        const Json back = roundTrip(Json::array({wire::encodeValue(value)}), Encoding::MsgPack);
        EXPECT_EQ(wire::decodeValue(back.at(0), type), value) << static_cast<int>(type);
    }
}

TEST(Values, DecodersRejectWrongTypesAndRanges)
{
    using Type = InputParser::Type;
    // Each pair misses by one step: a number as bool, a bool or fraction as int32, and 2^31 or
    // -2^31 - 1 just past int32's ends. 2^63 is just past int64's maximum. Also rejected are a
    // string as double, a mixed, fractional or non-array vector, an enum given by name, and a
    // payload with a two-entry cog or missing fields. So are a gripper entry without a name and
    // robot messages missing args or with a numeric source.
    const std::vector<std::pair<Json, Type>> bad = {
        {1, Type::Bool},
        {true, Type::Int32},
        {1.5, Type::Int32},
        {int64_t{1} << 31, Type::Int32},
        {-(int64_t{1} << 31) - 1, Type::Int32},
        {uint64_t{1} << 63, Type::Int64},
        {"1", Type::Double},
        {Json::array({1, "2"}), Type::VectorDouble},
        {Json::array({1.5}), Type::VectorInt},
        {Json::object(), Type::VectorInt},
        {"Running", Type::RobotModeType},
        {Json{{"mass", 1}, {"cog", {0, 0}}, {"aom", {0, 0, 0}}, {"inertia", Json::array()}}, Type::Payload},
        {Json{{"cog", {0, 0, 0}}}, Type::Payload},
        {Json::array({Json{{"connected", true}}}), Type::GripperStatusVector},
        {Json::array({Json{{"timestamp", 1}, {"level", 0}, {"code", 1}, {"source", "s"}}}),
         Type::RobotMsgVector},
        {Json::array(
             {Json{{"timestamp", 1}, {"level", 0}, {"code", 1}, {"source", 2}, {"args", Json::array()}}}),
         Type::RobotMsgVector},
    };
    for (const auto &entry : bad) {
        EXPECT_THROW(wire::decodeValue(entry.first, entry.second), wire::WireError)
            << entry.first.dump() << " as " << static_cast<int>(entry.second);
    }
}

TEST(Values, DoublesAcceptIntegersAndGripperFieldsDefault)
{
    // Integers in a double vector are widened, so 1 becomes 1.0. A gripper object holding only a
    // name decodes with both flags false and every number zero.
    EXPECT_EQ(wire::asDoubleVector(Json::array({1, 2.5})), (std::vector<double>{1.0, 2.5}));
    const auto status = wire::asGripperStatus(Json{{"name", "g"}});
    EXPECT_EQ(status, (GripperStatus{"g", false, false, 0, 0.0, 0.0, 0.0}));
}

TEST(Values, KinematicsAndOutputMaps)
{
    // KinematicsParam must survive toJson and asKinematicsParam unchanged. asOutputMap accepts
    // {R1_actual_q: 4} but throws on {x: 13}, and a string where an array is expected throws.
    const temla::common_interface::KinematicsParam param{{"a", {0, 0.4}}, {"d", {0.1, 0}}};
    EXPECT_EQ(wire::asKinematicsParam(wire::toJson(param)), param);
    EXPECT_EQ(wire::asOutputMap(Json{{"R1_actual_q", 4}}), (std::map<std::string, int>{{"R1_actual_q", 4}}));
    EXPECT_THROW(wire::asOutputMap(Json{{"x", 13}}), wire::WireError);
    EXPECT_THROW(wire::asKinematicsParam(Json{{"a", "b"}}), wire::WireError);
}

}  // namespace
