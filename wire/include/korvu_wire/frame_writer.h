#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvu_protocol/types.h"
#include "korvu_protocol/values.h"

// Realtime frames written straight from typed values as MessagePack, without a JSON tree: the bytes
// are those serialize() makes of the frame notification's tree (members in name order, each number
// in its shortest form), so a peer cannot tell the two apart.

namespace temla
{
namespace korvu_wire
{

/// Appends MessagePack values to a string.
class MsgPackWriter
{
public:
    /// Appends to out, which must outlive the writer.
    explicit MsgPackWriter(std::string &out) : out(out) {}

    void map(std::size_t pairs);
    void array(std::size_t count);
    void string(std::string_view text);
    void integer(int64_t value);
    void number(double value);
    void boolean(bool value);
    void nil();
    /// One realtime value as encodeValue() gives it.
    void value(const korvu_protocol::Value &value);

private:
    void header(uint8_t tag, uint64_t value, std::size_t bytes);

    std::string &out;
};

/// Appends the frame notification of channel holding values (nullopt: a value not offered, written
/// as nil) to out.
void writeFrame(std::string &out, int channel,
                const std::vector<std::optional<korvu_protocol::Value>> &values);

}  // namespace korvu_wire
}  // namespace temla
