// A byte stream recorded from the simulator decodes to the values recorded with it: the protocol
// on the wire stays as it was.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "stream_recording.h"

namespace
{

using temla::korvu_wire::Encoding;
using temla::korvu_wire::Json;
namespace recording = temla::korvu_wire::testing_support;

std::string readFile(const std::string &name)
{
    std::ifstream file(std::string(KORVU_WIRE_STREAM_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(RecordedStream, DecodesToTheRecordedValues)
{
    const Json expected = Json::parse(readFile("expected.json"));
    recording::ChannelTypes types;
    const struct {
        const char *file;
        const char *key;
        Encoding encoding;
    } streams[] = {{"realtime.bin", "realtime", Encoding::MsgPack}, {"rpc.bin", "rpc", Encoding::Json}};
    for (const auto &stream : streams) {
        SCOPED_TRACE(stream.file);
        const auto frames = recording::splitFrames(readFile(stream.file));
        const Json &wanted = expected.at(stream.key);
        ASSERT_EQ(frames.size(), wanted.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(recording::decodedMessage(frames[i], stream.encoding, types), wanted[i])
                << "message " << i;
        }
    }
    // The frame reader, which skips the tree, reads every frame to the same values; answers are not
    // frames to it. The frame writer writes the values back to the recorded bytes.
    types.clear();
    const auto frames = recording::splitFrames(readFile("realtime.bin"));
    const Json &wanted = expected.at("realtime");
    int read_directly = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        recording::decodedMessage(frames[i], Encoding::MsgPack, types);
        const Json direct = recording::readFrameDirectly(frames[i], types);
        if (wanted[i].contains("channel")) {
            EXPECT_EQ(direct, wanted[i]) << "message " << i;
            EXPECT_EQ(recording::rewrittenFrame(frames[i], types), frames[i]) << "message " << i;
            ++read_directly;
        } else {
            EXPECT_TRUE(direct.is_null()) << "message " << i;
        }
    }
    EXPECT_EQ(read_directly, 26);
    // Four robots' frames, the global channel's, the message batches and the answers all came.
    EXPECT_EQ(types.size(), 3u);
    EXPECT_EQ(types.at(0).size(), 32u);
}

}  // namespace
