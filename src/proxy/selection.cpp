/*
 * Implements robot selection for RobotProxy, along with accessors for the selected robot's RPC
 * interfaces and for controller-wide ones. selectRobot asks the core to resolve the index. On a
 * real change it switches the realtime cache, emits a snapshot of every cached value and then
 * reads the two fieldbus registers. A negative index clears the selection instead. A register that
 * cannot be read is recorded as a core failure and replaced by a default, so the selection still
 * completes. getAxisNames and getDH catch exceptions and return an empty list or a zero table,
 * while the other accessors let exceptions pass to the caller.
 */
#include <QDebug>

#include <exception>

#include "korvu_protocol/fieldbus.h"
#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "library_log.h"
#include "proxy_core.h"
#include "robot_proxy/realtime_robot_state.h"
#include "robot_proxy/robot_proxy.h"

namespace temla::korvu_sdk
{
namespace
{

namespace fieldbus = korvu_protocol::fieldbus;

common_interface::KinematicsParam zeroKinematics()
{
    // Six zeros for each of the five parameters; getDH returns this table when the controller
    // cannot be read.
    const std::vector<double> zeros(6, 0.0);
    return {{"a", zeros}, {"d", zeros}, {"alpha", zeros}, {"theta", zeros}, {"beta", zeros}};
}

// The selection is made by the time the fieldbus registers are read: a register that cannot be read
// counts as its default, so the selection ends complete, with that fieldbus taken as disconnected.
template <typename Read, typename Value>
Value readRegisterOr(RpcClient &rpc, detail::ProxyCore &core, Read read, Value fallback)
{
    try {
        // The register control is fetched anew on each read, so a failure in fetching it is caught
        // here as well.
        return read(*rpc.getRegisterControl());
    } catch (const std::exception &e) {
        RP_LOG_WARNING() << "Fieldbus register unreadable:" << e.what();
        // The failure code is taken from a KorvuException; any other exception is recorded with
        // code 0.
        const auto *korvu = dynamic_cast<const common_interface::KorvuException *>(&e);
        core.fail(RobotProxy::Failure::FieldbusUnreadable, korvu ? korvu->code() : 0,
                  QStringLiteral("Fieldbus register unreadable: %1").arg(QString::fromUtf8(e.what())));
        return fallback;
    }
}

}  // namespace

int RobotProxy::selectRobot(int index)
{
    // For a negative index, the cache is reset before the selection is cleared, and the signals
    // carry the old index. For example, selectRobot(-1) after robot 2 emits robotModeChanged(2,
    // Disconnected). This path always returns 0.
    if (index < 0) {
        realtime_state->reset();
        const int old_index = core->clearSelection();
        emit runtimeStateChanged(RuntimeState::Stopped);
        emit robotModeChanged(old_index, RobotModeType::Disconnected);
        emit safetyModeChanged(old_index, SafetyModeType::Undefined);
        return 0;
    }
    switch (core->select(index)) {
        case detail::RobotSelection::Outcome::OutOfRange:
            // Example: index 3 with two robot names records "Robot index 3 is outside the 2 robot
            // names" and returns -1, with no signals and no register reads.
            core->fail(Failure::OutOfRange, 0,
                       QStringLiteral("Robot index %1 is outside the %2 robot names")
                           .arg(index)
                           .arg(core->robotNames().size()));
            return -1;
        // Selecting the current robot again emits nothing and reads no registers.
        case detail::RobotSelection::Outcome::Unchanged:
            return 0;
        case detail::RobotSelection::Outcome::Changed:
            break;
    }
    // The cache switches first, so that the snapshot below reads the new robot's values.
    realtime_state->selectRobot(index);
    emitSelectionSnapshot(index);
    // The registers are read last, and their failures never change the returned 0; they show only
    // through lastError and the defaults.
    readFieldbusRegisters();
    return 0;
}

void RobotProxy::emitSelectionSnapshot(int index)
{
    // All seven cached values are emitted at once, so views can refresh for the new robot without
    // waiting for a change.
    emit runtimeStateChanged(realtime_state->getRuntimeState());
    emit robotModeChanged(index, realtime_state->getRobotModeType());
    emit safetyModeChanged(index, realtime_state->getSafetyModeType());
    emit operationalModeChanged(index, realtime_state->getOperationalMode());
    emit linkModeChanged(index, realtime_state->isLinkModeEnabled());
    emit freedriveEnabled(index, realtime_state->isFreedriveEnabled());
    emit slowDownChanged(index, realtime_state->getSlowDownLevel());
}

void RobotProxy::readFieldbusRegisters()
{
    // If the register is unreadable, this reads as false, so the pn fill is not started.
    const bool pn_connected = readRegisterOr(
        *rpc_client, *core,
        [](common_interface::RegisterControl &registers) {
            return registers.getBool(fieldbus::pnRegister(fieldbus::kPnConnected), false);
        },
        false);
    core->setPnConnected(pn_connected);
    RP_LOG_DEBUG() << "pn_server connected:" << (pn_connected ? "true" : "false");
    if (pn_connected) {
        core->startPnFill();
    }
    // If the register is unreadable, this reads as 0; the status is stored and signalled either
    // way.
    const int status = readRegisterOr(
        *rpc_client, *core,
        [](common_interface::RegisterControl &registers) {
            return registers.getInt32(fieldbus::eipRegister(fieldbus::kEipConnectStatus), 0);
        },
        0);
    core->setEipStatus(status);
    emit sigEipConnectionStatusChanged(status);
    RP_LOG_DEBUG() << "eip_slave connect_status:" << status;
    // Only a status of exactly 1 starts the eip fill; any other value is only stored and
    // signalled.
    if (status == 1) {
        core->startEipFill();
    }
}

std::vector<std::string> RobotProxy::getRobotNames()
{
    return core->robotNames();
}

QString RobotProxy::getRobotName() const
{
    return core->robotName();
}

int RobotProxy::getRobotIndex() const
{
    return core->robotIndex();
}

common_interface::RobotInterfacePtr RobotProxy::currentRobotRpcInterface()
{
    // The interface is looked up by the name of the selected robot, and each accessor below goes
    // through this lookup without catching its exceptions.
    return rpc_client->getRobotInterface(core->robotName().toStdString());
}

common_interface::RobotConfigPtr RobotProxy::getRobotConfig()
{
    return currentRobotRpcInterface()->getRobotConfig();
}

common_interface::MotionControlPtr RobotProxy::getMotionControl()
{
    return currentRobotRpcInterface()->getMotionControl();
}

common_interface::ForceControlPtr RobotProxy::getForceControl()
{
    return currentRobotRpcInterface()->getForceControl();
}

common_interface::IoControlPtr RobotProxy::getIoControl()
{
    return currentRobotRpcInterface()->getIoControl();
}

common_interface::SyncMovePtr RobotProxy::getSyncMove()
{
    return currentRobotRpcInterface()->getSyncMove();
}

common_interface::RobotAlgorithmPtr RobotProxy::getRobotAlgorithm()
{
    return currentRobotRpcInterface()->getRobotAlgorithm();
}

common_interface::RobotManagePtr RobotProxy::getRobotManage()
{
    return currentRobotRpcInterface()->getRobotManage();
}

common_interface::RobotStatePtr RobotProxy::getRobotState()
{
    return currentRobotRpcInterface()->getRobotState();
}

common_interface::TracePtr RobotProxy::getTrace()
{
    return currentRobotRpcInterface()->getTrace();
}

common_interface::RobotInterfacePtr RobotProxy::getRobotInterface(const std::string &name)
{
    return rpc_client->getRobotInterface(name);
}

std::vector<std::string> RobotProxy::getAxisNames()
{
    try {
        // On failure this returns an empty list, so an empty result may mean either no axes or an
        // unreadable controller.
        return rpc_client->getAxisNames();
    } catch (const std::exception &e) {
        RP_LOG_WARNING() << "getAxisNames:" << e.what();
        return {};
    }
}

common_interface::AxisInterfacePtr RobotProxy::getAxisInterface(const std::string &name)
{
    return rpc_client->getAxisInterface(name);
}

common_interface::SystemInfoPtr RobotProxy::getSystemInfo()
{
    return rpc_client->getSystemInfo();
}

common_interface::RuntimeMachinePtr RobotProxy::getRuntimeMachine()
{
    return rpc_client->getRuntimeMachine();
}

common_interface::RegisterControlPtr RobotProxy::getRegisterControl()
{
    return rpc_client->getRegisterControl();
}

common_interface::GripperInterfacePtr RobotProxy::getGripperInterface()
{
    return rpc_client->getGripperInterface();
}

common_interface::KinematicsParam RobotProxy::getDH(bool real)
{
    try {
        // real is passed through unchanged; any exception is logged and answered with the zero
        // table, which the caller cannot tell apart from real zeros.
        return currentRobotRpcInterface()->getRobotConfig()->getKinematicsParam(real);
    } catch (const std::exception &e) {
        RP_LOG_CRITICAL() << e.what();
        return zeroKinematics();
    }
}

}  // namespace temla::korvu_sdk
