/*
 * Implements the RPC API handles as thin remote calls over one shared RpcCore. Each method builds
 * a JSON parameter array, usually with the handle's robot name first, sends it through
 * RpcCore::call and turns the result into the C++ return type with a korvu_wire decoder. Every
 * handle holds a shared_ptr to the same core plus a name, so all handles made from one client
 * share its connection, and an ill-typed reply closes that connection for all of them.
 * Zero-argument getters and commands are generated by macros from the method names in
 * korvu_protocol's table; commands return the integer the controller puts in its result.
 */
#include "korvu_sdk/api.h"

#include "korvu_protocol/methods.h"
#include "korvu_wire/values.h"
#include "rpc_core.h"

namespace temla
{
namespace common_interface
{

using korvu_sdk::detail::RpcCore;
using korvu_wire::Json;
namespace wire = korvu_wire;
namespace method = korvu_protocol::method;

namespace
{

// One request; a result of the wrong shape is a protocol fault of the server: the connection is
// closed as broken and the caller gets kProtocol.
template <typename Decode>
auto invoke(RpcCore &core, const std::string &method, Json params, Decode decode) -> decltype(decode(Json()))
{
    // Kept outside the try, so the KorvuExceptions that call() raises (not connected, timeout,
    // lost connection, the controller's own code) reach the caller unchanged; only decode failures
    // are turned into kProtocol.
    const Json result = core.call(method, std::move(params));
    try {
        // A decoder throws on a result of the wrong shape; for example, wire::asInt32 handed a
        // JSON string is caught below.
        return decode(result);
    } catch (const std::exception &e) {
        const std::string reason = method + " returned an ill-typed result: " + e.what();
        // Failing the shared core before throwing means every handle on this connection sees it as
        // broken, not just the caller that got the bad reply.
        core.failConnection(reason);
        throw KorvuException(error_code::kProtocol, reason);
    }
}

// For methods whose only parameter is the robot name; for a robot named "arm", getDof sends the
// parameter array ["arm"].
template <typename Decode>
auto robotCall(RpcCore &core, const std::string &robot, const char *method, Decode decode)
{
    return invoke(core, method, Json::array({robot}), decode);
}

// A command's result: 0 or a command_result code.
int command(RpcCore &core, const char *method, Json params)
{
    // A command's result must decode as a 32-bit integer; anything else counts as a protocol
    // fault, as in invoke.
    return invoke(core, method, std::move(params), wire::asInt32);
}

std::vector<int> asInts(const Json &value)
{
    // The wire decoder's element type may differ from int, so the values are copied element by
    // element into the std::vector<int> the API exposes.
    const auto values = wire::asIntVector(value);
    return std::vector<int>(values.begin(), values.end());
}

}  // namespace

// Shared ownership of the core lets a handle outlive the client that made it; controller-wide
// handles get an empty robot name.
ApiHandle::ApiHandle(std::shared_ptr<korvu_sdk::detail::RpcCore> core, std::string robot_name)
    : core(std::move(core)), robot_name(std::move(robot_name))
{
}

// Defines a zero-argument getter: KORVU_ROBOT_GETTER(RobotConfig, int, getDof, wire::asInt32)
// becomes int RobotConfig::getDof(), which sends method::RobotConfig::getDof with [robot_name] and
// decodes the result with asInt32.
#define KORVU_ROBOT_GETTER(Class, Type, name, decode)                     \
    Type Class::name()                                                    \
    {                                                                     \
        return robotCall(*core, robot_name, method::Class::name, decode); \
    }

KORVU_ROBOT_GETTER(RobotConfig, int, getDof, wire::asInt32)
KORVU_ROBOT_GETTER(RobotConfig, std::string, getRobotType, wire::asString)
KORVU_ROBOT_GETTER(RobotConfig, std::string, getRobotSubType, wire::asString)
KORVU_ROBOT_GETTER(RobotConfig, std::string, getControlBoxType, wire::asString)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getTcpMaxSpeeds, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getTcpMaxAccelerations, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getJointMaxPositions, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getJointMinPositions, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getJointMaxSpeeds, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getJointMaxAccelerations, wire::asDoubleVector)
KORVU_ROBOT_GETTER(RobotConfig, std::vector<double>, getGravity, wire::asDoubleVector)

KinematicsParam RobotConfig::getKinematicsParam(bool real)
{
    // Parameters are positional: robot name, then the real flag.
    return invoke(*core, method::RobotConfig::getKinematicsParam, Json::array({robot_name, real}),
                  wire::asKinematicsParam);
}

std::string RobotConfig::getHardwareCustomParameters(const std::string &key)
{
    // The robot name, then the key; the value comes back as a string that is not interpreted here.
    return invoke(*core, method::RobotConfig::getHardwareCustomParameters, Json::array({robot_name, key}),
                  wire::asString);
}

int RobotConfig::setTcpOffset(const std::vector<double> &offset)
{
    // The offset vector goes over the wire as a JSON array after the robot name; its length is not
    // checked here.
    return command(*core, method::RobotConfig::setTcpOffset, Json::array({robot_name, offset}));
}

int RobotConfig::setPayload(double mass, const std::vector<double> &cog)
{
    // Mass precedes the centre-of-gravity vector; swapping them would change what the controller
    // reads.
    return command(*core, method::RobotConfig::setPayload, Json::array({robot_name, mass, cog}));
}

KORVU_ROBOT_GETTER(RobotState, std::string, getMasterBoardUniqueId, wire::asString)
KORVU_ROBOT_GETTER(RobotState, std::string, getSlaveBoardUniqueId, wire::asString)
KORVU_ROBOT_GETTER(RobotState, std::string, getHandleUniqueId, wire::asString)
KORVU_ROBOT_GETTER(RobotState, std::string, getToolUniqueId, wire::asString)
KORVU_ROBOT_GETTER(RobotState, std::string, getPedestalUniqueId, wire::asString)
KORVU_ROBOT_GETTER(RobotState, std::vector<std::string>, getJointUniqueIds, wire::asStringVector)
KORVU_ROBOT_GETTER(RobotState, int, getMasterBoardFirmwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getMasterBoardHardwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getSlaveBoardFirmwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getSlaveBoardHardwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getHandleFirmwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getHandleHardwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getToolFirmwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getToolHardwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getPedestalFirmwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getPedestalHardwareVersion, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, std::vector<int>, getJointFirmwareVersions, asInts)
KORVU_ROBOT_GETTER(RobotState, std::vector<int>, getJointHardwareVersions, asInts)
KORVU_ROBOT_GETTER(RobotState, int, getSlowDownLevel, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, RobotModeType, getRobotModeType, wire::asEnum<RobotModeType>)
KORVU_ROBOT_GETTER(RobotState, SafetyModeType, getSafetyModeType, wire::asEnum<SafetyModeType>)
KORVU_ROBOT_GETTER(RobotState, int, getHandleState, wire::asInt32)
KORVU_ROBOT_GETTER(RobotState, int, getHandleMode, wire::asInt32)

KORVU_ROBOT_GETTER(RobotManage, OperationalModeType, getOperationalMode, wire::asEnum<OperationalModeType>)
KORVU_ROBOT_GETTER(RobotManage, bool, isLinkModeEnabled, wire::asBool)
KORVU_ROBOT_GETTER(RobotManage, bool, isFreedriveEnabled, wire::asBool)

#define KORVU_ROBOT_COMMAND(Class, name)                                       \
    int Class::name()                                                          \
    {                                                                          \
        return command(*core, method::Class::name, Json::array({robot_name})); \
    }

KORVU_ROBOT_COMMAND(RobotManage, poweron)
KORVU_ROBOT_COMMAND(RobotManage, poweroff)
KORVU_ROBOT_COMMAND(RobotManage, startup)
KORVU_ROBOT_COMMAND(RobotManage, unlockProtectiveStop)

#undef KORVU_ROBOT_COMMAND

int RobotManage::setFreedrive(bool enable)
{
    return command(*core, method::RobotManage::setFreedrive, Json::array({robot_name, enable}));
}

int RobotManage::setOperationalMode(OperationalModeType mode)
{
    // The enum travels as its integer value, so the controller and the enum must agree on the
    // numbering.
    return command(*core, method::RobotManage::setOperationalMode,
                   Json::array({robot_name, static_cast<int>(mode)}));
}

int RobotManage::setSpeedFraction(double fraction)
{
    // The fraction is passed as given, with no range check on this side.
    return command(*core, method::RobotManage::setSpeedFraction, Json::array({robot_name, fraction}));
}

int MotionControl::moveJoint(const std::vector<double> &q, double speed, double acceleration)
{
    // Robot name, target joint positions, speed, acceleration, in that order; the controller reads
    // them by position.
    return command(*core, method::MotionControl::moveJoint,
                   Json::array({robot_name, q, speed, acceleration}));
}

int MotionControl::moveLine(const std::vector<double> &pose, double speed, double acceleration)
{
    // Same layout as moveJoint, with a pose in place of joint positions.
    return command(*core, method::MotionControl::moveLine,
                   Json::array({robot_name, pose, speed, acceleration}));
}

int MotionControl::moveCircle(const std::vector<double> &via, const std::vector<double> &end, double speed,
                              double acceleration)
{
    // The via point precedes the end point; speed and acceleration follow.
    return command(*core, method::MotionControl::moveCircle,
                   Json::array({robot_name, via, end, speed, acceleration}));
}

int MotionControl::speedJoint(const std::vector<double> &qd, double acceleration, double watchdog)
{
    // The watchdog value is forwarded as given after the acceleration.
    return command(*core, method::MotionControl::speedJoint,
                   Json::array({robot_name, qd, acceleration, watchdog}));
}

int MotionControl::speedLine(const std::vector<double> &twist, double acceleration, double watchdog)
{
    // Same layout as speedJoint, with a twist in place of joint speeds.
    return command(*core, method::MotionControl::speedLine,
                   Json::array({robot_name, twist, acceleration, watchdog}));
}

int MotionControl::stopMove(double deceleration)
{
    // Only the deceleration follows the robot name.
    return command(*core, method::MotionControl::stopMove, Json::array({robot_name, deceleration}));
}

bool MotionControl::isSteady()
{
    // A query rather than a command: the result must be a JSON boolean, not a result code.
    return robotCall(*core, robot_name, method::MotionControl::isSteady, wire::asBool);
}

int IoControl::setStandardDigitalOutput(int index, bool value)
{
    // Robot name, output index, value; the index is not checked against
    // getStandardDigitalOutputNum() here.
    return command(*core, method::IoControl::setStandardDigitalOutput,
                   Json::array({robot_name, index, value}));
}

int IoControl::setToolDigitalOutput(int index, bool value)
{
    // Same layout as the standard output, for the tool outputs.
    return command(*core, method::IoControl::setToolDigitalOutput, Json::array({robot_name, index, value}));
}

int IoControl::setConfigurableDigitalOutput(int index, bool value)
{
    return command(*core, method::IoControl::setConfigurableDigitalOutput,
                   Json::array({robot_name, index, value}));
}

int IoControl::setStandardAnalogOutput(int index, double value)
{
    // The analog value is sent as a double; index handling matches the digital setters.
    return command(*core, method::IoControl::setStandardAnalogOutput,
                   Json::array({robot_name, index, value}));
}

// Each count below is fetched from the controller on every call; nothing is cached in the handle.
KORVU_ROBOT_GETTER(IoControl, int, getStandardDigitalInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getToolDigitalInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getConfigurableDigitalInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getStandardDigitalOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getToolDigitalOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getConfigurableDigitalOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getStandardAnalogInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getToolAnalogInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getStandardAnalogOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getToolAnalogOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getStaticLinkInputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getStaticLinkOutputNum, wire::asInt32)
KORVU_ROBOT_GETTER(IoControl, int, getHandleIoStatus, wire::asInt32)

#undef KORVU_ROBOT_GETTER

bool RegisterControl::getBool(const std::string &name, bool default_value)
{
    // Register calls carry no robot name: the register name comes first, and the default is
    // forwarded to the controller rather than applied locally.
    return invoke(*core, method::RegisterControl::getBool, Json::array({name, default_value}), wire::asBool);
}

int RegisterControl::getInt32(const std::string &name, int default_value)
{
    return invoke(*core, method::RegisterControl::getInt32, Json::array({name, default_value}),
                  wire::asInt32);
}

std::vector<std::string> RegisterControl::modbusGetSignalNames()
{
    // An empty parameter array; the names come back as a list of strings.
    return invoke(*core, method::RegisterControl::modbusGetSignalNames, Json::array(), wire::asStringVector);
}

int RegisterControl::setBool(const std::string &name, bool value)
{
    // The register name, then the value; the result is a command code as for the robot commands.
    return command(*core, method::RegisterControl::setBool, Json::array({name, value}));
}

int RegisterControl::setInt32(const std::string &name, int value)
{
    return command(*core, method::RegisterControl::setInt32, Json::array({name, value}));
}

RuntimeState RuntimeMachine::getStatus()
{
    // Runtime calls are controller-wide, so the parameter array is empty; the status decodes to
    // RuntimeState.
    return invoke(*core, method::RuntimeMachine::getStatus, Json::array(), wire::asEnum<RuntimeState>);
}

int RuntimeMachine::start()
{
    // Same decoding as command(), written out with an empty parameter array; pause, resume, step
    // and stop below follow this pattern.
    return invoke(*core, method::RuntimeMachine::start, Json::array(), wire::asInt32);
}

int RuntimeMachine::pause()
{
    return invoke(*core, method::RuntimeMachine::pause, Json::array(), wire::asInt32);
}

int RuntimeMachine::resume()
{
    return invoke(*core, method::RuntimeMachine::resume, Json::array(), wire::asInt32);
}

int RuntimeMachine::step()
{
    return invoke(*core, method::RuntimeMachine::step, Json::array(), wire::asInt32);
}

int RuntimeMachine::stop()
{
    return invoke(*core, method::RuntimeMachine::stop, Json::array(), wire::asInt32);
}

// Each call builds a new handle; nothing is cached, so two calls give two objects that share one
// core and one name.
template <typename Handle>
static std::shared_ptr<Handle> makeHandle(const std::shared_ptr<RpcCore> &core, const std::string &robot)
{
    return std::make_shared<Handle>(core, robot);
}

RobotConfigPtr RobotInterface::getRobotConfig()
{
    // The sub-handle inherits this interface's robot name, so its requests address the same robot.
    return makeHandle<RobotConfig>(core, robot_name);
}
RobotStatePtr RobotInterface::getRobotState()
{
    return makeHandle<RobotState>(core, robot_name);
}
RobotManagePtr RobotInterface::getRobotManage()
{
    return makeHandle<RobotManage>(core, robot_name);
}
IoControlPtr RobotInterface::getIoControl()
{
    return makeHandle<IoControl>(core, robot_name);
}
MotionControlPtr RobotInterface::getMotionControl()
{
    return makeHandle<MotionControl>(core, robot_name);
}
ForceControlPtr RobotInterface::getForceControl()
{
    return makeHandle<ForceControl>(core, robot_name);
}
SyncMovePtr RobotInterface::getSyncMove()
{
    return makeHandle<SyncMove>(core, robot_name);
}
RobotAlgorithmPtr RobotInterface::getRobotAlgorithm()
{
    return makeHandle<RobotAlgorithm>(core, robot_name);
}
TracePtr RobotInterface::getTrace()
{
    return makeHandle<Trace>(core, robot_name);
}

// The core is the one every handle made from this API will share.
KorvuApi::KorvuApi(std::shared_ptr<korvu_sdk::detail::RpcCore> core) : core(std::move(core)) {}
KorvuApi::~KorvuApi() = default;

std::vector<std::string> KorvuApi::getRobotNames()
{
    // Lists the names that getRobotInterface() expects.
    return invoke(*core, method::kGetRobotNames, Json::array(), wire::asStringVector);
}

std::vector<std::string> KorvuApi::getAxisNames()
{
    return invoke(*core, method::kGetAxisNames, Json::array(), wire::asStringVector);
}

// No request is sent here: an unknown name only shows up as an error on the first call made
// through the handle.
RobotInterfacePtr KorvuApi::getRobotInterface(const std::string &name)
{
    return makeHandle<RobotInterface>(core, name);
}
// Built the same way as the robot interface, with the axis name as the handle's name.
AxisInterfacePtr KorvuApi::getAxisInterface(const std::string &name)
{
    return makeHandle<AxisInterface>(core, name);
}
SystemInfoPtr KorvuApi::getSystemInfo()
{
    // The empty name marks a controller-wide handle.
    return makeHandle<SystemInfo>(core, "");
}
RuntimeMachinePtr KorvuApi::getRuntimeMachine()
{
    return makeHandle<RuntimeMachine>(core, "");
}
RegisterControlPtr KorvuApi::getRegisterControl()
{
    return makeHandle<RegisterControl>(core, "");
}
GripperInterfacePtr KorvuApi::getGripperInterface()
{
    // Also controller-wide, like the system-info, runtime and register handles above.
    return makeHandle<GripperInterface>(core, "");
}

}  // namespace common_interface
}  // namespace temla
