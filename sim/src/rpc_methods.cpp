/*
 * Answers RPC methods through a chain. callApi first offers the method to callCommand, then to the
 * table of read-only getters on a robot's model, then to a few methods handled one by one.
 * Anything left throws method-not-found. Parameters are a positional JSON array read through
 * param, which turns a missing entry into an invalid-params error. Robot-specific methods take the
 * robot's name first and fail with unknown-robot when no model carries it. Register reads return
 * the stored value, or the caller's fallback when there is none.
 */
#include "rpc_methods.h"

#include <functional>
#include <limits>
#include <map>

#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"

namespace temla::korvu_sim
{

namespace method = korvu_protocol::method;
namespace
{

using korvu_wire::Json;

using RobotGetter = std::function<Json(const RobotModel &)>;

// Scans state.robots in order, so with duplicate names the first model wins.
RobotModel &robotOf(ControllerState &state, const Json &params)
{
    std::string name = korvu_wire::asString(param(params, 0));
    for (auto &robot : state.robots) {
        if (robot.model.name == name) {
            return robot.model;
        }
    }
    throw RpcError(korvu_wire::kErrUnknownRobot, "no robot named \"" + name + "\"");
}

Json kinematics(const KinematicsParams &params)
{
    // Copies the name-to-values map into the protocol's kinematics type through its iterator range
    // constructor, then encodes it.
    return korvu_wire::toJson(common_interface::KinematicsParam(params.begin(), params.end()));
}

// Getters whose only parameter is the robot's name.
const std::map<std::string, RobotGetter> &robotGetters()
{
    // Built once on first use. Each getter only reads the model and returns the field as stored,
    // with enums sent as their integer values.
    static const std::map<std::string, RobotGetter> getters = {
        {method::RobotConfig::getDof, [](auto &r) { return Json(r.dof); }},
        {method::RobotConfig::getRobotType, [](auto &r) { return Json(r.type); }},
        {method::RobotConfig::getRobotSubType, [](auto &r) { return Json(r.sub_type); }},
        {method::RobotConfig::getControlBoxType, [](auto &r) { return Json(r.control_box_type); }},
        {method::RobotConfig::getTcpMaxSpeeds, [](auto &r) { return Json(r.tcp_max_speeds); }},
        {method::RobotConfig::getTcpMaxAccelerations, [](auto &r) { return Json(r.tcp_max_accelerations); }},
        {method::RobotConfig::getJointMaxPositions, [](auto &r) { return Json(r.joint_max_positions); }},
        {method::RobotConfig::getJointMinPositions, [](auto &r) { return Json(r.joint_min_positions); }},
        {method::RobotConfig::getJointMaxSpeeds, [](auto &r) { return Json(r.joint_max_speeds); }},
        {method::RobotConfig::getJointMaxAccelerations,
         [](auto &r) { return Json(r.joint_max_accelerations); }},
        {method::RobotConfig::getGravity, [](auto &r) { return Json(r.gravity); }},
        {method::RobotState::getMasterBoardUniqueId, [](auto &r) { return Json(r.master_board.unique_id); }},
        {method::RobotState::getSlaveBoardUniqueId, [](auto &r) { return Json(r.slave_board.unique_id); }},
        {method::RobotState::getHandleUniqueId, [](auto &r) { return Json(r.handle.unique_id); }},
        {method::RobotState::getToolUniqueId, [](auto &r) { return Json(r.tool.unique_id); }},
        {method::RobotState::getPedestalUniqueId, [](auto &r) { return Json(r.pedestal.unique_id); }},
        {method::RobotState::getJointUniqueIds, [](auto &r) { return Json(r.joint_unique_ids); }},
        {method::RobotState::getMasterBoardFirmwareVersion,
         [](auto &r) { return Json(r.master_board.firmware_version); }},
        {method::RobotState::getMasterBoardHardwareVersion,
         [](auto &r) { return Json(r.master_board.hardware_version); }},
        {method::RobotState::getSlaveBoardFirmwareVersion,
         [](auto &r) { return Json(r.slave_board.firmware_version); }},
        {method::RobotState::getSlaveBoardHardwareVersion,
         [](auto &r) { return Json(r.slave_board.hardware_version); }},
        {method::RobotState::getHandleFirmwareVersion,
         [](auto &r) { return Json(r.handle.firmware_version); }},
        {method::RobotState::getHandleHardwareVersion,
         [](auto &r) { return Json(r.handle.hardware_version); }},
        {method::RobotState::getToolFirmwareVersion, [](auto &r) { return Json(r.tool.firmware_version); }},
        {method::RobotState::getToolHardwareVersion, [](auto &r) { return Json(r.tool.hardware_version); }},
        {method::RobotState::getPedestalFirmwareVersion,
         [](auto &r) { return Json(r.pedestal.firmware_version); }},
        {method::RobotState::getPedestalHardwareVersion,
         [](auto &r) { return Json(r.pedestal.hardware_version); }},
        {method::RobotState::getJointFirmwareVersions,
         [](auto &r) { return Json(r.joint_firmware_versions); }},
        {method::RobotState::getJointHardwareVersions,
         [](auto &r) { return Json(r.joint_hardware_versions); }},
        {method::RobotState::getSlowDownLevel, [](auto &r) { return Json(r.slow_down_level); }},
        {method::RobotState::getRobotModeType, [](auto &r) { return Json(static_cast<int>(r.robot_mode)); }},
        {method::RobotState::getSafetyModeType,
         [](auto &r) { return Json(static_cast<int>(r.safety_mode)); }},
        {method::RobotState::getHandleState, [](auto &r) { return Json(r.handle_state); }},
        {method::RobotState::getHandleMode, [](auto &r) { return Json(r.handle_mode); }},
        {method::RobotManage::getOperationalMode,
         [](auto &r) { return Json(static_cast<int>(r.operational_mode)); }},
        {method::RobotManage::isLinkModeEnabled, [](auto &r) { return Json(r.link_mode_enabled); }},
        {method::RobotManage::isFreedriveEnabled, [](auto &r) { return Json(r.freedrive_enabled); }},
        {method::IoControl::getStandardDigitalInputNum,
         [](auto &r) { return Json(r.io.standard_digital_input); }},
        {method::IoControl::getToolDigitalInputNum, [](auto &r) { return Json(r.io.tool_digital_input); }},
        {method::IoControl::getConfigurableDigitalInputNum,
         [](auto &r) { return Json(r.io.configurable_digital_input); }},
        {method::IoControl::getStandardDigitalOutputNum,
         [](auto &r) { return Json(r.io.standard_digital_output); }},
        {method::IoControl::getToolDigitalOutputNum, [](auto &r) { return Json(r.io.tool_digital_output); }},
        {method::IoControl::getConfigurableDigitalOutputNum,
         [](auto &r) { return Json(r.io.configurable_digital_output); }},
        {method::IoControl::getStandardAnalogInputNum,
         [](auto &r) { return Json(r.io.standard_analog_input); }},
        {method::IoControl::getToolAnalogInputNum, [](auto &r) { return Json(r.io.tool_analog_input); }},
        {method::IoControl::getStandardAnalogOutputNum,
         [](auto &r) { return Json(r.io.standard_analog_output); }},
        {method::IoControl::getToolAnalogOutputNum, [](auto &r) { return Json(r.io.tool_analog_output); }},
        {method::IoControl::getStaticLinkInputNum, [](auto &r) { return Json(r.io.static_link_input); }},
        {method::IoControl::getStaticLinkOutputNum, [](auto &r) { return Json(r.io.static_link_output); }},
        {method::IoControl::getHandleIoStatus, [](auto &r) { return Json(r.handle_io_status); }},
    };
    return getters;
}

Json registerRead(const ControllerState &state, const Json &params, bool as_bool)
{
    std::string name = korvu_wire::asString(param(params, 0));
    // The fallback is fetched before the register is looked up, so it is required even when the
    // register exists.
    const Json &fallback = param(params, 1);
    auto value = state.registerValue(name);
    if (as_bool) {
        // A stored 0 reads false and any other value true; a missing register returns the fallback
        // read as a bool.
        return value ? Json(*value != 0) : Json(korvu_wire::asBool(fallback));
    }
    if (!value) {
        return korvu_wire::asInt32(fallback);
    }
    // Registers hold 64-bit values; an int32 read keeps the low 32 bits as the controller does.
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

}  // namespace

const Json &param(const Json &params, size_t index)
{
    // Non-array params count as missing. The message counts from 1, so index 0 reports parameter
    // 1.
    if (!params.is_array() || index >= params.size()) {
        throw RpcError(korvu_wire::kErrInvalidParams, "missing parameter " + std::to_string(index + 1));
    }
    return params[index];
}

Json callApi(ControllerState &state, const std::string &method, const Json &params)
{
    // Commands are tried first, so a method name present in both tables reaches the command, not
    // the getter.
    if (auto answer = callCommand(state, method, params)) {
        return *answer;
    }
    auto getter = robotGetters().find(method);
    if (getter != robotGetters().end()) {
        return getter->second(robotOf(state, params));
    }
    if (method == method::RobotConfig::getKinematicsParam) {
        const RobotModel &robot = robotOf(state, params);
        // Parameter 1 chooses the offset parameters (true) or the nominal ones (false).
        return kinematics(korvu_wire::asBool(param(params, 1)) ? robot.real_kinematics
                                                               : robot.theory_kinematics);
    }
    if (method == method::RobotConfig::getHardwareCustomParameters) {
        const RobotModel &robot = robotOf(state, params);
        auto it = robot.hardware_custom_parameters.find(korvu_wire::asString(param(params, 1)));
        // An unknown key returns an empty string rather than an error.
        return it == robot.hardware_custom_parameters.end() ? std::string() : it->second;
    }
    if (method == method::kGetRobotNames) {
        Json names = Json::array();
        for (const auto &robot : state.robots) {
            names.push_back(robot.model.name);
        }
        return names;
    }
    if (method == method::kGetAxisNames) {
        // Always returns an empty list and reads no parameters.
        return Json::array();
    }
    if (method == method::RuntimeMachine::getStatus) {
        // The runtime state enum is returned as its integer value.
        return static_cast<int>(state.runtime_state);
    }
    if (method == method::RegisterControl::getBool) {
        return registerRead(state, params, true);
    }
    if (method == method::RegisterControl::getInt32) {
        return registerRead(state, params, false);
    }
    // Returned as stored in the state; no robot name is needed.
    if (method == method::RegisterControl::modbusGetSignalNames) {
        return state.modbus_names;
    }
    // Reached only when no branch above matched; the error text names the method.
    throw RpcError(korvu_wire::kErrMethodNotFound, "no method " + method);
}

}  // namespace temla::korvu_sim
