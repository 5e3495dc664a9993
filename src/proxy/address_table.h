#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korvu_protocol/fieldbus.h"

namespace temla::korvu_sdk::detail
{

using AddressTable = std::vector<std::vector<uint8_t>>;

enum class Fieldbus { Profinet, EtherNetIp };

// The largest table each fieldbus's address space can have. Nothing the controller sends (a changed
// entry, a slot count or a slot size read by a fill) makes a table larger.
// EtherNet/IP: two transfer types of fixed length.
using korvu_protocol::fieldbus::kEipRowLengths;
// PROFINET: slots 1 to 256, each with at most the 1440 bytes of IO data one cyclic frame carries.
inline constexpr int kPnMaxSlots = 256;
inline constexpr int kPnMaxSlotBytes = 1440;

// The rows the fieldbus's table can have, and the entries row `row` can have (0 beyond the last row).
int maxRows(Fieldbus bus);
int maxRowLength(Fieldbus bus, int row);

// One changed entry of a fieldbus address table, as reported by a robot message.
struct TableUpdate {
    int row = 0;
    int index = 0;
    int value = 0;
};

// The entry a PROFINET change message names (args: slot from 1, unused, index, value), or nothing
// when there are too few arguments or a position is out of range. Throws std::invalid_argument or
// std::out_of_range when a used argument is not a decimal integer.
bool parsePnUpdate(const std::vector<std::string> &args, TableUpdate &update);

// The same for an EtherNet/IP change message (args: transfer type, index, value).
bool parseEipUpdate(const std::vector<std::string> &args, TableUpdate &update);

// Whether the entry lies inside the largest table of the fieldbus.
bool withinTable(Fieldbus bus, const TableUpdate &update);

// Grows the table as needed (empty rows, zero entries) and stores the low 8 bits of the value.
void applyUpdate(AddressTable &table, const TableUpdate &update);

}  // namespace temla::korvu_sdk::detail
