// The client's reading of one realtime frame of four robots (the recorded stream's first such frame),
// beside a copy of the same bytes: through the frame reader into reused per-channel storage, and
// through a JSON tree as frames were read before. Heap allocations are counted by the
// replaced operator new of bench/support and reported per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "counted_allocations.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/frame_reader.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/values.h"

namespace
{

namespace wire = temla::korvu_wire;

// The first frame of channel 0 (32 values of four robots) in the recorded stream, and its types.
struct RecordedFrame {
    std::string payload;
    std::vector<wire::ValueType> types;
};

const RecordedFrame &recordedFrame()
{
    static const RecordedFrame frame = [] {
        std::ifstream file(KORVU_WIRE_STREAM_DIR "/realtime.bin", std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string stream = bytes.str();
        RecordedFrame found;
        std::size_t at = 0;
        while (at + wire::kFrameHeaderSize <= stream.size()) {
            std::size_t size = 0;
            for (std::size_t i = 0; i < wire::kFrameHeaderSize; ++i) {
                size = (size << 8) | static_cast<unsigned char>(stream[at + i]);
            }
            std::string payload = stream.substr(at + wire::kFrameHeaderSize, size);
            at += wire::kFrameHeaderSize + size;
            wire::Json message;
            wire::deserialize(payload, wire::Encoding::MsgPack, message);
            const auto result = message.find("result");
            if (found.types.empty() && result != message.end() && result->is_object() &&
                result->value("channel", -1) == 0) {
                for (const int code : result->at("types")) {
                    found.types.push_back(static_cast<wire::ValueType>(code));
                }
            }
            wire::FrameHeader header;
            if (!found.types.empty() && wire::readFrameHeader(payload, header) && header.channel == 0) {
                found.payload = std::move(payload);
                break;
            }
        }
        return found;
    }();
    return frame;
}

void reportPerFrame(benchmark::State &state, std::size_t allocated)
{
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recordedFrame().payload.size()));
}

void BM_FrameReader(benchmark::State &state)
{
    const auto &frame = recordedFrame();
    std::vector<wire::Value> storage;
    const wire::FrameStorageLookup lookup = [&](int) { return wire::FrameStorage{&frame.types, &storage}; };
    wire::FrameHeader header;
    wire::readFrame(frame.payload, header, lookup);
    const auto before = bench_support::allocationCount();
    for (auto _ : state) {
        wire::readFrame(frame.payload, header, lookup);
        benchmark::DoNotOptimize(storage.data());
    }
    reportPerFrame(state, bench_support::allocationCount() - before);
}

void BM_FrameTree(benchmark::State &state)
{
    const auto &frame = recordedFrame();
    const auto before = bench_support::allocationCount();
    for (auto _ : state) {
        wire::Json message;
        wire::deserialize(frame.payload, wire::Encoding::MsgPack, message);
        wire::Envelope envelope;
        std::string why;
        wire::parseEnvelope(message, envelope, why);
        std::vector<wire::Value> values;
        const auto &encoded = envelope.params.at("values");
        for (std::size_t i = 0; i < frame.types.size(); ++i) {
            values.push_back(wire::decodeValue(encoded[i], frame.types[i]));
        }
        benchmark::DoNotOptimize(values.data());
    }
    reportPerFrame(state, bench_support::allocationCount() - before);
}

// What a raw reader does with the bytes at the least: copy them.
void BM_FrameCopy(benchmark::State &state)
{
    const auto &frame = recordedFrame();
    std::string copy(frame.payload.size(), '\0');
    const auto before = bench_support::allocationCount();
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.payload.data(), frame.payload.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    reportPerFrame(state, bench_support::allocationCount() - before);
}

}  // namespace

BENCHMARK(BM_FrameReader)->Name("frame_decode/ours/four_robots");
BENCHMARK(BM_FrameTree)->Name("frame_decode/json_tree/four_robots");
BENCHMARK(BM_FrameCopy)->Name("frame_decode/raw_copy/four_robots");

BENCHMARK_MAIN();
