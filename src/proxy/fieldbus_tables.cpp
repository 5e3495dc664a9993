/*
 * Keeps the cached PROFINET and EtherNet/IP address tables in ProxyCore up to date. A full fill
 * reads every entry from controller registers over RPC into a table built aside, then swaps it in
 * under that table's mutex only if the fill was not cancelled. A single change from a robot
 * message patches one entry in place. Fills run through each table's FillSchedule, readers get a
 * copy taken under a shared lock, and PROFINET counts the controller reports are cut to the limits
 * of address_table.
 */
#include <QDebug>
#include <QString>

#include <algorithm>

#include "korvu_protocol/fieldbus.h"
#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "library_log.h"
#include "proxy_core.h"
#include "robot_proxy/robot_proxy.h"

namespace temla::korvu_sdk
{
namespace detail
{
namespace
{

namespace fieldbus = korvu_protocol::fieldbus;

// The ready register is read at most this many times, with a sleepPoll between unready reads,
// before the fill gives up and warns of a timeout.
constexpr int kPnReadyPolls = 101;

// Register values are bytes carried in 32-bit registers.
uint8_t lowByte(int value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

int readInt(RpcClient &rpc, const std::string &name)
{
    return rpc.getRegisterControl()->getInt32(name, 0);
}

// TimedOut doubles as the starting value: the poll loop runs while the outcome stays TimedOut.
enum class PnWait { Ready, Exited, TimedOut };

void storeTable(std::shared_mutex &mutex, AddressTable &table, AddressTable rows)
{
    std::unique_lock<std::shared_mutex> lock(mutex);
    // The swap under the exclusive lock replaces the whole table at once, so no reader sees a
    // half-built one.
    table.swap(rows);
}

AddressTable copyTable(std::shared_mutex &mutex, const AddressTable &table)
{
    std::shared_lock<std::shared_mutex> lock(mutex);
    // The copy is made under the shared lock, giving the caller a snapshot while several readers
    // may copy at once.
    return table;
}

QString largestTable(Fieldbus bus)
{
    if (bus == Fieldbus::Profinet) {
        return QStringLiteral("%1 slots of %2 entries").arg(kPnMaxSlots).arg(kPnMaxSlotBytes);
    }
    return QStringLiteral("type 0 (%1 entries) and type 1 (%2 entries)")
        .arg(kEipRowLengths[0])
        .arg(kEipRowLengths[1]);
}

// Stores a changed entry inside the fieldbus's largest table; one beyond it is left out.
void updateEntry(Fieldbus bus, std::shared_mutex &mutex, AddressTable &table, const TableUpdate &update)
{
    if (!withinTable(bus, update)) {
        const bool pn = bus == Fieldbus::Profinet;
        // PROFINET rows are logged as slots counted from 1, EtherNet/IP rows as the type itself.
        RP_LOG_WARNING().noquote().nospace() << (pn ? "PROFINET" : "EtherNet/IP")
                                             << " address table update ignored: " << (pn ? "slot " : "type ")
                                             << (pn ? update.row + 1 : update.row) << " index "
                                             << update.index << " lies beyond " << largestTable(bus);
        return;
    }
    // The lock is taken only after the bounds check, so a refused update never waits on a swap or
    // a reader.
    std::unique_lock<std::shared_mutex> lock(mutex);
    applyUpdate(table, update);
}

// A count the controller reports, cut to what the table can hold, with a warning when it is cut.
int boundedCount(int reported, int bound, const char *what)
{
    if (reported > bound) {
        RP_LOG_WARNING().noquote().nospace()
            << "PROFINET " << what << " " << reported << " lies beyond " << largestTable(Fieldbus::Profinet)
            << ": " << bound << " are read";
    }
    // Example: 300 slots reported against a bound of 256 warns and reads 256; a negative count
    // passes through, and the loop using it runs zero times.
    return std::min(reported, bound);
}

}  // namespace

void ProxyCore::buildPnTable(AddressTable &rows)
{
    const int slot_count = boundedCount(readInt(*rpc_client, fieldbus::pnRegister(fieldbus::kPnSlotNumber)),
                                        maxRows(Fieldbus::Profinet), "slot count");
    // Cancellation is checked before every slot and every entry, so a cancel stops the build after
    // the read in progress; fillPnTable then drops the partial table.
    for (int slot = 1; slot <= slot_count && !isCancelled(); ++slot) {
        const int count = boundedCount(readInt(*rpc_client, fieldbus::pnSlotSizeRegister(slot)),
                                       maxRowLength(Fieldbus::Profinet, slot - 1), "slot size");
        std::vector<uint8_t> row;
        for (int i = 0; i < count && !isCancelled(); ++i) {
            row.push_back(lowByte(readInt(*rpc_client, fieldbus::pnEntryRegister(slot, i))));
        }
        rows.push_back(std::move(row));
    }
}

void ProxyCore::buildEipTable(AddressTable &rows)
{
    // The EtherNet/IP rows have fixed lengths, so no count is read from the controller.
    for (int type = 0; type < maxRows(Fieldbus::EtherNetIp) && !isCancelled(); ++type) {
        std::vector<uint8_t> row;
        for (int i = 0; i < maxRowLength(Fieldbus::EtherNetIp, type) && !isCancelled(); ++i) {
            row.push_back(lowByte(readInt(*rpc_client, fieldbus::eipEntryRegister(type, i))));
        }
        rows.push_back(std::move(row));
    }
}

void ProxyCore::fillPnTable()
{
    auto disconnected_exit = [] {
        RP_LOG_DEBUG() << "Exit the ready pn address table: pn_server disconnected!";
    };
    if (!pn_connected) {
        disconnected_exit();
        return;
    }
    try {
        PnWait wait = PnWait::TimedOut;
        // Each poll checks, in order, cancellation, login, the ready register, then sleeps; a
        // sleep returning false is taken as a cancel, and after a full sleep the PN connection is
        // checked again.
        for (int poll = 0; poll < kPnReadyPolls && wait == PnWait::TimedOut; ++poll) {
            if (isCancelled()) {
                RP_LOG_DEBUG() << "The PN address table fill was cancelled.";
                wait = PnWait::Exited;
            } else if (!hasLogined()) {
                RP_LOG_DEBUG() << "Exit the ready pn address table: login out!";
                wait = PnWait::Exited;
            } else if (readInt(*rpc_client, fieldbus::pnRegister(fieldbus::kPnSlotsReady)) == 1) {
                wait = PnWait::Ready;
            } else if (!sleepPoll()) {
                RP_LOG_DEBUG() << "The PN address table fill was cancelled.";
                wait = PnWait::Exited;
            } else if (!pn_connected) {
                disconnected_exit();
                wait = PnWait::Exited;
            }
        }
        if (wait == PnWait::TimedOut) {
            RP_LOG_WARNING() << "pn_server ready timeout!";
        }
        if (wait != PnWait::Ready) {
            return;
        }
        AddressTable rows;
        buildPnTable(rows);
        // buildPnTable stops early on a cancel and leaves a partial table; returning here keeps it
        // out of the cache.
        if (isCancelled()) {
            RP_LOG_DEBUG() << "The PN address table fill was cancelled.";
            return;
        }
        storeTable(pn_mutex, pn_table, std::move(rows));
        RP_LOG_DEBUG() << "The PN address table data is ready!";
    } catch (const std::exception &e) {
        // A throw ends the fill with the cached table untouched; during a cancel it is logged only
        // at debug level.
        if (isCancelled()) {
            RP_LOG_DEBUG() << "The PN address table fill was cancelled.";
        } else {
            RP_LOG_WARNING() << "initPNCacheData" << e.what();
        }
    }
}

void ProxyCore::fillEipTable()
{
    // Only a status of 0 stops the fill here; any other value goes on.
    if (eip_status == 0) {
        RP_LOG_DEBUG() << "Exit the ready eip address table: pn_server disconnected!";
        return;
    }
    try {
        if (isCancelled()) {
            RP_LOG_DEBUG() << "The EIP address table fill was cancelled.";
            return;
        }
        if (!hasLogined()) {
            RP_LOG_DEBUG() << "Exit the ready eip address table: login out!";
            return;
        }
        AddressTable rows;
        buildEipTable(rows);
        if (isCancelled()) {
            RP_LOG_DEBUG() << "The EIP address table fill was cancelled.";
            return;
        }
        storeTable(eip_mutex, eip_table, std::move(rows));
        RP_LOG_DEBUG() << "The EIP address table data is ready!";
    } catch (const std::exception &e) {
        if (isCancelled()) {
            RP_LOG_DEBUG() << "The EIP address table fill was cancelled.";
        } else {
            RP_LOG_WARNING() << "initEIPCacheData" << e.what();
        }
    }
}

void ProxyCore::startPnFill()
{
    // The task holds the core through shared_from_this, so the core lives until the fill returns.
    pn_fills.request([shared = shared_from_this()] { shared->fillPnTable(); });
}

void ProxyCore::startEipFill()
{
    eip_fills.request([shared = shared_from_this()] { shared->fillEipTable(); });
}

void ProxyCore::cancelFills()
{
    // After this, neither schedule takes new requests; a running fill stops at its next
    // cancellation check.
    pn_fills.cancel();
    eip_fills.cancel();
}

void ProxyCore::updatePnEntry(const std::vector<std::string> &args)
{
    TableUpdate update;
    // A non-numeric argument throws out of parsePnUpdate and past this method; the message
    // dispatch catches it per message.
    if (parsePnUpdate(args, update)) {
        updateEntry(Fieldbus::Profinet, pn_mutex, pn_table, update);
    }
}

void ProxyCore::updateEipEntry(const std::vector<std::string> &args)
{
    TableUpdate update;
    if (parseEipUpdate(args, update)) {
        updateEntry(Fieldbus::EtherNetIp, eip_mutex, eip_table, update);
    }
}

AddressTable ProxyCore::pnTable() const
{
    return copyTable(pn_mutex, pn_table);
}

AddressTable ProxyCore::eipTable() const
{
    return copyTable(eip_mutex, eip_table);
}

}  // namespace detail

void RobotProxy::initPNCacheData()
{
    // Runs the fill on the calling thread, outside the schedule.
    core->fillPnTable();
}

void RobotProxy::initEIPCacheData()
{
    core->fillEipTable();
}

void RobotProxy::pnValueChanged(const std::vector<std::string> &args)
{
    core->updatePnEntry(args);
}

void RobotProxy::eipValueChanged(const std::vector<std::string> &args)
{
    core->updateEipEntry(args);
}

RobotProxy::AddressTable RobotProxy::getPnAddressData()
{
    return core->pnTable();
}

RobotProxy::AddressTable RobotProxy::getEipAddressData()
{
    return core->eipTable();
}

bool RobotProxy::icmIsConnected()
{
    return core->icmConnected();
}

int RobotProxy::getEipConnected()
{
    return core->eipStatus();
}

}  // namespace temla::korvu_sdk
