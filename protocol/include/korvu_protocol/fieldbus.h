#pragma once

/// @file
/// The fieldbus registers the controller serves through RegisterControl: the names under which the
/// PROFINET server's slot tables and the EtherNet/IP adapter's transfer tables are read, and the
/// tables' sizes.

#include <string>

namespace temla::korvu_protocol::fieldbus
{

/// EtherNet/IP: two transfer types of fixed length, 310 and 216 entries.
inline constexpr int kEipRowLengths[] = {310, 216};

/// Prefix of every PROFINET server register.
inline constexpr const char *kPnPrefix = "__internal.pn_server.";
/// Prefix of every EtherNet/IP adapter register.
inline constexpr const char *kEipPrefix = "__internal.eip_slave.";

/// @name Register names after the prefix
/// @{
inline constexpr const char *kPnConnected = "connected";     ///< PROFINET: a controller is connected
inline constexpr const char *kPnSlotsReady = "slots_ready";  ///< PROFINET: the slot tables may be read (1)
inline constexpr const char *kPnSlotNumber = "slot_number";  ///< PROFINET: the count of slots
inline constexpr const char *kPnSlot = "slot";               ///< PROFINET: slot<n> starts a slot's names
inline constexpr const char *kPnSlotSize = "_index_number";  ///< PROFINET: slot<n>_index_number, its size
inline constexpr const char *kPnSlotEntry = ".index";        ///< PROFINET: slot<n>.index<i>, an entry
inline constexpr const char *kEipConnectStatus = "connect_status";  ///< EtherNet/IP: the connection status
inline constexpr const char *kEipTransferType = "trans_type:";  ///< EtherNet/IP: trans_type:<t> starts a row
inline constexpr const char *kEipEntry = ".index:";             ///< EtherNet/IP: trans_type:<t>.index:<i>
/// @}

/// A PROFINET register's full name.
inline std::string pnRegister(const char *name)
{
    return std::string(kPnPrefix) + name;
}

/// An EtherNet/IP register's full name.
inline std::string eipRegister(const char *name)
{
    return std::string(kEipPrefix) + name;
}

/// The register holding the size of PROFINET slot `slot` (from 1).
inline std::string pnSlotSizeRegister(int slot)
{
    return pnRegister(kPnSlot) + std::to_string(slot) + kPnSlotSize;
}

/// The register holding entry `index` of PROFINET slot `slot` (from 1).
inline std::string pnEntryRegister(int slot, int index)
{
    return pnRegister(kPnSlot) + std::to_string(slot) + kPnSlotEntry + std::to_string(index);
}

/// The register holding entry `index` of EtherNet/IP transfer type `type`.
inline std::string eipEntryRegister(int type, int index)
{
    return eipRegister(kEipTransferType) + std::to_string(type) + kEipEntry + std::to_string(index);
}

}  // namespace temla::korvu_protocol::fieldbus
