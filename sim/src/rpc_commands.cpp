/*
 * Dispatches the RPC methods that act on a robot through a RobotController, plus the register
 * setters. For a method in the command table, the first parameter is looked up as a robot name. A
 * temporary controller then wraps the shared state and that robot for this one call. The table's
 * lambda converts the remaining positional parameters and returns the controller's result code as
 * Json. A method that is neither a command nor a register setter gives nullopt, so callApi can go
 * on to the getters.
 */
#include <functional>
#include <map>

#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"
#include "robot_controller.h"
#include "rpc_methods.h"

namespace temla::korvu_sim
{

namespace method = korvu_protocol::method;
namespace
{

using korvu_wire::asBool;
using korvu_wire::asDouble;
using korvu_wire::asDoubleVector;
using korvu_wire::asInt32;
using korvu_wire::Json;

using RobotCommand = std::function<Json(RobotController &, const Json &)>;

// Reads the positional parameter as a number; param throws when the index is past the end.
double number(const Json &params, size_t index)
{
    return asDouble(param(params, index));
}

std::vector<double> values(const Json &params, size_t index)
{
    return asDoubleVector(param(params, index));
}

// Commands whose first parameter is the robot's name; the others follow it.
const std::map<std::string, RobotCommand> &robotCommands()
{
    // Built once on first use. Every entry reads its parameters from index 1 on, because index 0
    // is the robot name that callCommand has already resolved.
    static const std::map<std::string, RobotCommand> commands = {
        {method::RobotManage::poweron, [](auto &c, auto &) { return Json(c.powerOn()); }},
        {method::RobotManage::poweroff, [](auto &c, auto &) { return Json(c.powerOff()); }},
        {method::RobotManage::startup, [](auto &c, auto &) { return Json(c.startup()); }},
        {method::RobotManage::unlockProtectiveStop,
         [](auto &c, auto &) { return Json(c.unlockProtectiveStop()); }},
        {method::RobotManage::setFreedrive,
         [](auto &c, auto &p) { return Json(c.setFreedrive(asBool(param(p, 1)))); }},
        {method::RobotManage::setOperationalMode,
         [](auto &c, auto &p) {
             // The integer is cast straight to the mode enum, and setOperationalMode decides what
             // to do with it.
             return Json(c.setOperationalMode(
                 static_cast<common_interface::OperationalModeType>(asInt32(param(p, 1)))));
         }},
        {method::RobotManage::setSpeedFraction,
         [](auto &c, auto &p) { return Json(c.setSpeedFraction(number(p, 1))); }},
        {method::MotionControl::moveJoint,
         [](auto &c, auto &p) { return Json(c.moveJoint(values(p, 1), number(p, 2), number(p, 3))); }},
        {method::MotionControl::moveLine,
         [](auto &c, auto &p) { return Json(c.moveLine(values(p, 1), number(p, 2), number(p, 3))); }},
        {method::MotionControl::moveCircle,
         [](auto &c, auto &p) {
             return Json(c.moveCircle(values(p, 1), values(p, 2), number(p, 3), number(p, 4)));
         }},
        {method::MotionControl::speedJoint,
         [](auto &c, auto &p) { return Json(c.speedJoint(values(p, 1), number(p, 2), number(p, 3))); }},
        {method::MotionControl::speedLine,
         [](auto &c, auto &p) { return Json(c.speedLine(values(p, 1), number(p, 2), number(p, 3))); }},
        {method::MotionControl::stopMove, [](auto &c, auto &p) { return Json(c.stopMove(number(p, 1))); }},
        {method::MotionControl::isSteady, [](auto &c, auto &) { return Json(c.isSteady()); }},
        {method::IoControl::setStandardDigitalOutput,
         [](auto &c, auto &p) {
             return Json(
                 c.setDigitalOutput(DigitalBank::Standard, asInt32(param(p, 1)), asBool(param(p, 2))));
         }},
        {method::IoControl::setToolDigitalOutput,
         [](auto &c, auto &p) {
             return Json(c.setDigitalOutput(DigitalBank::Tool, asInt32(param(p, 1)), asBool(param(p, 2))));
         }},
        {method::IoControl::setConfigurableDigitalOutput,
         [](auto &c, auto &p) {
             return Json(
                 c.setDigitalOutput(DigitalBank::Configurable, asInt32(param(p, 1)), asBool(param(p, 2))));
         }},
        {method::IoControl::setStandardAnalogOutput,
         [](auto &c, auto &p) { return Json(c.setAnalogOutput(asInt32(param(p, 1)), number(p, 2))); }},
        {method::RobotConfig::setTcpOffset,
         [](auto &c, auto &p) { return Json(c.setTcpOffset(values(p, 1))); }},
        {method::RobotConfig::setPayload,
         [](auto &c, auto &p) { return Json(c.setPayload(number(p, 1), values(p, 2))); }},
    };
    return commands;
}

}  // namespace

std::optional<Json> callCommand(ControllerState &state, const std::string &method, const Json &params)
{
    auto command = robotCommands().find(method);
    if (command != robotCommands().end()) {
        std::string name = korvu_wire::asString(param(params, 0));
        RobotRuntime *robot = findRobot(state, name);
        // The robot is looked up before any other parameter is read, so an unknown name is
        // reported even when later parameters are missing or malformed.
        if (!robot) {
            throw RpcError(korvu_wire::kErrUnknownRobot, "no robot named \"" + name + "\"");
        }
        // The controller holds only references into state and the robot, so building a fresh one
        // per call carries nothing over between calls.
        RobotController controller(state, *robot);
        return command->second(controller, params);
    }
    if (method == method::RegisterControl::setBool) {
        // A bool register stores 1 or 0. The entry is created or overwritten and the result is
        // always accepted; register setters take no robot name.
        state.registers[korvu_wire::asString(param(params, 0))] = asBool(param(params, 1)) ? 1 : 0;
        return Json(common_interface::command_result::kAccepted);
    }
    if (method == method::RegisterControl::setInt32) {
        state.registers[korvu_wire::asString(param(params, 0))] = asInt32(param(params, 1));
        return Json(common_interface::command_result::kAccepted);
    }
    return std::nullopt;
}

}  // namespace temla::korvu_sim
