#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A bounded MessagePack reader: the same bounds hold as for a decoded tree (kMaxNestingDepth,
// kMaxElements), and anything else raises WireError.

namespace temla
{
namespace korvu_wire
{

/// A bounded reader of one MessagePack document. Every read checks the type and the bytes left and
/// raises WireError on a mismatch; a container's count is never trusted beyond the bytes that remain.
class MsgPackReader
{
public:
    /// Reads size bytes at data, which must stay valid while the reader is used.
    MsgPackReader(const char *data, std::size_t size) : data(data), size(size) {}

    /// Offset of the next value; seek() returns to one.
    std::size_t position() const { return at; }
    void seek(std::size_t offset) { at = offset; }
    bool atEnd() const { return at == size; }

    /// @name Reads of one value of the type the name gives
    /// @{
    std::size_t readArray();  ///< the element count
    std::size_t readMap();    ///< the pair count
    bool readBool();
    int64_t readInt64();
    int32_t readInt32();
    double readDouble();  ///< integers are accepted
    std::string_view readString();
    /// @}
    /// Whether the next value is nil (not consumed).
    bool nextIsNil() const;
    /// Passes over the next value, containers included; depth is the count of containers around it.
    void skip(int depth);

private:
    uint8_t peek() const;
    uint8_t next();
    const char *take(std::size_t count);
    uint64_t bigEndian(std::size_t bytes);
    std::size_t container(std::size_t count, std::size_t items_per_entry);
    void skipAt(int depth);
    void countElement();

    const char *data;
    std::size_t size;
    std::size_t at = 0;
    std::size_t elements = 0;
};

}  // namespace korvu_wire
}  // namespace temla
