/*
 * Turns the arguments of a fieldbus change message into a TableUpdate, checks it against the
 * largest table the bus allows, and writes it into an AddressTable: parse, then withinTable, then
 * applyUpdate. Rows are PROFINET slots or EtherNet/IP transfer types.
 */
#include "address_table.h"

#include <iterator>

namespace temla::korvu_sdk::detail
{

int maxRows(Fieldbus bus)
{
    return bus == Fieldbus::Profinet ? kPnMaxSlots : static_cast<int>(std::size(kEipRowLengths));
}

int maxRowLength(Fieldbus bus, int row)
{
    // Any row outside the bus's rows, negative ones included, has length 0, so withinTable refuses
    // every index in it.
    if (row < 0 || row >= maxRows(bus)) {
        return 0;
    }
    return bus == Fieldbus::Profinet ? kPnMaxSlotBytes : kEipRowLengths[row];
}

bool parsePnUpdate(const std::vector<std::string> &args, TableUpdate &update)
{
    if (args.size() < 4) {
        return false;
    }
    const int slot = std::stoi(args[0]);
    if (slot < 1) {
        return false;
    }
    const int index = std::stoi(args[2]);
    if (index < 0) {
        return false;
    }
    // Slots count from 1 in the message and rows from 0, so slot 3 becomes row 2; args[1] is never
    // read.
    update = TableUpdate{slot - 1, index, std::stoi(args[3])};
    return true;
}

bool parseEipUpdate(const std::vector<std::string> &args, TableUpdate &update)
{
    if (args.size() < 3) {
        return false;
    }
    const int type = std::stoi(args[0]);
    if (type < 0) {
        return false;
    }
    const int index = std::stoi(args[1]);
    if (index < 0) {
        return false;
    }
    update = TableUpdate{type, index, std::stoi(args[2])};
    return true;
}

bool withinTable(Fieldbus bus, const TableUpdate &update)
{
    return update.index < maxRowLength(bus, update.row);
}

void applyUpdate(AddressTable &table, const TableUpdate &update)
{
    const auto row = static_cast<std::size_t>(update.row);
    const auto index = static_cast<std::size_t>(update.index);
    if (table.size() <= row) {
        table.resize(row + 1);
    }
    auto &entries = table[row];
    if (entries.size() <= index) {
        entries.resize(index + 1, 0);
    }
    // Only the low byte is kept: a value of 300 is stored as 44.
    entries[index] = static_cast<uint8_t>(update.value & 0xFF);
}

}  // namespace temla::korvu_sdk::detail
