// Construction, destruction, selection, track recording, the writes of the message dispatch and the
// getters of the realtime state cache.
#include "robot_proxy/realtime_robot_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include <QDebug>
#include <QMetaType>

#include "korvu_sdk/korvu_exception.h"
#include "korvu_sdk/rpc_client.h"
#include "korvu_sdk/rtde_client.h"
#include "library_log.h"
#include "realtime_channels.h"
#include "request_timeouts.h"
#include "robot_proxy/robot_math.h"
#include "robot_selection.h"

namespace temla
{
namespace korvu_sdk
{

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{

// The unsigned casts fold the negative check into one comparison. An index of -1 becomes a very
// large unsigned value and fails exactly like an index of kRobotSlots or more, so only 0 through
// kRobotSlots-1 select a record.
bool selectsRecord(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(RealtimeRobotState::kRobotSlots);
}

// Five keys, each holding six zeros. The DH getters return this when no robot is selected.
DhParamMap defaultDhParam()
{
    const std::vector<double> zeros(6, 0.0);
    return {{"a", zeros}, {"d", zeros}, {"alpha", zeros}, {"theta", zeros}, {"beta", zeros}};
}

// Turns a period in seconds into a whole number of state-channel frames, truncated toward zero. At
// a rate_hz of 50, 0.1 s gives 5 frames and 0.019 s gives 0.95, which truncates to 0. NaN,
// infinite or non-positive results give 0, which tickTrack treats as recording off. Finite results
// at or above INT_MAX are clamped to INT_MAX.
int framesOfPeriod(double period)
{
    const double frames = std::trunc(period * detail::stateChannel().rate_hz);
    if (!std::isfinite(frames) || frames <= 0.0) {
        return 0;
    }
    return frames >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
}

}  // namespace

// The vectors are sized up front, so a record that no frame has filled still reports six joint
// entries and 64 bits per I/O word. The payload starts with mass 0 and zero vectors of sizes 3, 3
// and 9, and gravity starts pointing down the z axis.
RobotInfo::RobotInfo()
    : payload(0.0, std::vector<double>(3, 0.0), std::vector<double>(3, 0.0), std::vector<double>(9, 0.0)),
      joint_positions(6, 0.0),
      joint_speeds(6, 0.0),
      joint_currents(6, 0.0),
      tcp_pose(6, 0.0),
      tcp_speed(6, 0.0),
      tool_pose(6, 0.0),
      tcp_force(6, 0.0),
      tcp_force_sensor(6, 0.0),
      joint_voltages(6, 0.0),
      joint_temperatures(6, 0.0),
      joint_state(6, JointStateType::Idle),
      standard_digital_input_bits(64, false),
      tool_digital_input_bits(64, false),
      configurable_digital_input_bits(64, false),
      link_digital_input_bits(64, false),
      standard_digital_output_bits(64, false),
      tool_digital_output_bits(64, false),
      configurable_digital_output_bits(64, false),
      link_digital_output_bits(64, false),
      joint_max_positions(6, 0.0),
      joint_min_positions(6, 0.0),
      joint_max_speeds(6, 0.0),
      joint_max_accelerations(6, 0.0),
      tcp_max_speeds(6, 0.0),
      tcp_max_accelerations(6, 0.0),
      gravity{0.0, 0.0, -9.81}
{
}

// An empty delimiter returns the whole text as one part. Otherwise adjacent or trailing delimiters
// yield empty parts: split("a,,b,", ",") gives {"a", "", "b", ""}, and an empty text gives {""}.
std::vector<std::string> split(const std::string &text, const std::string &delimiter)
{
    if (delimiter.empty()) {
        return {text};
    }
    std::vector<std::string> parts;
    std::string::size_type position = 0;
    for (;;) {
        const auto found = text.find(delimiter, position);
        if (found == std::string::npos) {
            parts.push_back(text.substr(position));
            return parts;
        }
        parts.push_back(text.substr(position, found - position));
        position = found + delimiter.size();
    }
}

namespace
{

// Produces one entry per bit of the word, least significant bit first. Converting to the unsigned
// type keeps the right shift well defined for negative words, so -1 yields all true. A word of 5
// gives entries[0] true, entries[1] false and entries[2] true.
template <typename Word>
std::vector<bool> bitsOf(Word word)
{
    using Bits = std::make_unsigned_t<Word>;
    constexpr int count = sizeof(Word) * CHAR_BIT;
    const auto bits = static_cast<Bits>(word);
    std::vector<bool> entries(count);
    for (int bit = 0; bit < count; ++bit) {
        entries[bit] = ((bits >> bit) & Bits{1}) != 0;
    }
    return entries;
}

}  // namespace

std::vector<bool> toVec(int word)
{
    return bitsOf(word);
}

// The entry count follows the platform's width of long, 32 or 64, and the returned vector replaces
// whatever size the record held.
std::vector<bool> toVec(long word)
{
    return bitsOf(word);
}

RealtimeRobotState::RealtimeRobotState(std::shared_ptr<RpcClient> rpc, std::shared_ptr<RtdeClient> rtde)
    : QObject(nullptr),
      rpc_client(std::move(rpc)),
      rtde_client(std::move(rtde)),
      selection(std::make_unique<detail::RobotSelection>()),
      runtime_state(RuntimeState::Stopped)
{
    // Registering the type lets runtimeStateChanged carry a RuntimeState through queued Qt
    // connections across threads.
    qRegisterMetaType<RuntimeState>("RuntimeState");
}

RealtimeRobotState::~RealtimeRobotState()
{
    // The realtime client is disconnected without the mutex: disconnect() waits until no subscriber
    // runs, and a handler may be waiting for the mutex. Once it returns no handler runs again; the
    // flag covers a handler that took the mutex in between.
    closing = true;
    if (rtde_client) {
        rtde_client->logout(detail::kTeardownRequestTimeoutMs);
        rtde_client->disconnect();
    }
    // The mutex is taken only after the realtime client has stopped delivering, so no frame
    // handler can be holding it while the RPC client is logged out and disconnected.
    Lock lock(state_mutex);
    if (rpc_client) {
        rpc_client->logout(detail::kTeardownRequestTimeoutMs);
        rpc_client->disconnect();
    }
    RP_LOG_DEBUG() << "~RealtimeRobotState()";
}

// Does not lock. Every caller here, and recordOf's users, must already hold state_mutex.
RobotInfo *RealtimeRobotState::record(int index)
{
    return selectsRecord(index) ? &robot_infos[index] : nullptr;
}

// Returns -1 only when the selection reports OutOfRange. An unchanged selection still returns 0,
// and the log line appears only when the index actually moved.
int RealtimeRobotState::selectRobot(int index)
{
    Lock lock(state_mutex);
    const int old_index = selection->index();
    const auto outcome = selection->select(robot_names, index);
    if (outcome == detail::RobotSelection::Outcome::OutOfRange) {
        return -1;
    }
    if (outcome == detail::RobotSelection::Outcome::Changed && index != old_index) {
        RP_LOG_DEBUG() << "Robot index changed from " << old_index << " to " << index;
    }
    return 0;
}

void RealtimeRobotState::reset()
{
    bool state_reset = false;
    {
        Lock lock(state_mutex);
        // Comparing against -1 logs only when a robot was actually selected before clearing.
        if (selection->index() != -1) {
            RP_LOG_DEBUG() << "Reset robot index.";
        }
        selection->clear();
        if (runtime_state != RuntimeState::Stopped) {
            runtime_state = RuntimeState::Stopped;
            state_reset = true;
        }
    }
    // The signal is emitted after the lock scope closes, so directly connected receivers do not
    // run with the cache's mutex held. It fires only if the state was something other than
    // Stopped.
    if (state_reset) {
        emit runtimeStateChanged(RuntimeState::Stopped);
    }
}

int RealtimeRobotState::startTrackRecord(const TrackCallback &callback, double period)
{
    // The new callback is copied outside the lock. The swap moves the old one into replaced, which
    // is destroyed after the lock is released.
    TrackCallback replaced = callback;
    {
        Lock lock(state_mutex);
        // Resetting the counter makes the first callback come one full period after the start. A
        // period of 0 leaves the callback stored but never called.
        track_counter = 0;
        track_period = framesOfPeriod(period);
        std::swap(track_callback, replaced);
    }
    return 0;
}

int RealtimeRobotState::stopTrackRecord()
{
    // Swapping with an empty callback destroys the old one outside the lock, when stopped leaves
    // its scope. Calling this with no recording active is harmless and still returns 0.
    TrackCallback stopped;
    {
        Lock lock(state_mutex);
        track_period = 0;
        track_counter = 0;
        std::swap(track_callback, stopped);
    }
    return 0;
}

template <typename T>
void RealtimeRobotState::storeField(int index, T RobotInfo::*field, T value)
{
    Lock lock(state_mutex);
    // Indices with no record are silently ignored. No signal is emitted, unlike the mode changes
    // settled from frames.
    if (RobotInfo *info = record(index)) {
        info->*field = std::move(value);
    }
}

void RealtimeRobotState::storeRobotMode(int index, RobotModeType mode)
{
    storeField(index, &RobotInfo::robot_mode, mode);
}

void RealtimeRobotState::storeSafetyMode(int index, SafetyModeType mode)
{
    storeField(index, &RobotInfo::safety_mode, mode);
}

void RealtimeRobotState::storeOperationalMode(int index, OperationalModeType mode)
{
    // The record keeps the operational mode as an int, and getOperationalMode casts it back.
    storeField(index, &RobotInfo::operational_mode, static_cast<int>(mode));
}

void RealtimeRobotState::storeLinkModeEnabled(int index, bool enabled)
{
    storeField(index, &RobotInfo::link_mode_enabled, enabled);
}

void RealtimeRobotState::storeFreedriveEnabled(int index, bool enabled)
{
    storeField(index, &RobotInfo::freedrive_enabled, enabled);
}

void RealtimeRobotState::storeSlowDownLevel(int index, int level)
{
    storeField(index, &RobotInfo::slow_down_level, level);
}

void RealtimeRobotState::storeRobotType(int index, std::string type, std::string sub_type)
{
    Lock lock(state_mutex);
    if (RobotInfo *info = record(index)) {
        info->robot_type = std::move(type);
        info->robot_sub_type = std::move(sub_type);
    }
}

// Returns false only when the index has no record. The modes are overwritten directly and no
// safetyModeChanged or robotModeChanged is emitted.
bool RealtimeRobotState::storeDisconnectedModes(int index)
{
    Lock lock(state_mutex);
    RobotInfo *info = record(index);
    if (!info) {
        return false;
    }
    info->robot_mode = RobotModeType::NoController;
    info->safety_mode = SafetyModeType::Undefined;
    return true;
}

RobotModeType RealtimeRobotState::storedRobotMode(int index) const
{
    Lock lock(state_mutex);
    // An out-of-range index gives NoController here, while getRobotModeType falls back to
    // Disconnected when nothing is selected.
    return selectsRecord(index) ? robot_infos[index].robot_mode : RobotModeType::NoController;
}

int RealtimeRobotState::robotIndexOf(const std::string &name) const
{
    Lock lock(state_mutex);
    // -1 is passed as the result for a name that is not found.
    return detail::indexOfName(robot_names, name, -1);
}

RobotInfo RealtimeRobotState::getRobotInfo(int index) const
{
    Lock lock(state_mutex);
    // Returns a copy taken under the lock, or a default-constructed record for an index outside
    // the slots.
    return selectsRecord(index) ? robot_infos[index] : RobotInfo{};
}

int RealtimeRobotState::getRobotIndex() const
{
    Lock lock(state_mutex);
    return selection->index();
}

std::string RealtimeRobotState::getRobotName() const
{
    Lock lock(state_mutex);
    return selection->name();
}

// Copies the field of the selected robot while the lock is held. Callers get the fallback whenever
// no valid robot is selected, including before any selection is made.
template <typename T>
T RealtimeRobotState::readSelected(T RobotInfo::*field, T fallback) const
{
    Lock lock(state_mutex);
    const int index = selection->index();
    return selectsRecord(index) ? robot_infos[index].*field : fallback;
}

// The fallback covers two cases: no valid selection, or an entry index outside the vector. The
// unsigned cast rejects negative indices, so getStandardDigitalInput(-1) and
// getStandardDigitalInput(64) on a 64-bit vector both give false.
template <typename T>
typename T::value_type RealtimeRobotState::readSelectedEntry(T RobotInfo::*field, int index,
                                                             typename T::value_type fallback) const
{
    Lock lock(state_mutex);
    const int selected = selection->index();
    if (!selectsRecord(selected)) {
        return fallback;
    }
    const T &values = robot_infos[selected].*field;
    return static_cast<unsigned>(index) < values.size() ? values[index] : fallback;
}

namespace
{
// Fallback for the three type getters when no robot is selected.
const std::string kUnknownType = "unkown";
}  // namespace

// clang-format off
int RealtimeRobotState::getDof() { return readSelected(&RobotInfo::dof, 6); }
bool RealtimeRobotState::isSimulationEnabled() { return readSelected(&RobotInfo::simulation_enabled, false); }
double RealtimeRobotState::getSpeedFraction() { return readSelected(&RobotInfo::speed_fraction, 0.0); }
std::string RealtimeRobotState::getRobotType() const { return readSelected(&RobotInfo::robot_type, kUnknownType); }
std::string RealtimeRobotState::getRobotSubType() const { return readSelected(&RobotInfo::robot_sub_type, kUnknownType); }
std::string RealtimeRobotState::getControlBoxType() const { return readSelected(&RobotInfo::control_box_type, kUnknownType); }
OperationalModeType RealtimeRobotState::getOperationalMode() const { return static_cast<OperationalModeType>(readSelected(&RobotInfo::operational_mode, 0)); }
bool RealtimeRobotState::isLinkModeEnabled() const { return readSelected(&RobotInfo::link_mode_enabled, false); }
bool RealtimeRobotState::isFreedriveEnabled() const { return readSelected(&RobotInfo::freedrive_enabled, false); }
int RealtimeRobotState::getSlowDownLevel() const { return readSelected(&RobotInfo::slow_down_level, 0); }
// Uses Disconnected as its fallback, unlike storedRobotMode, which uses NoController.
RobotModeType RealtimeRobotState::getRobotModeType() { return readSelected(&RobotInfo::robot_mode, RobotModeType::Disconnected); }
SafetyModeType RealtimeRobotState::getSafetyModeType() { return readSelected(&RobotInfo::safety_mode, SafetyModeType::Undefined); }
int RealtimeRobotState::getHandleModeType() { return readSelected(&RobotInfo::handle_mode, 0); }
int RealtimeRobotState::getHandleStateType() { return readSelected(&RobotInfo::handle_state, 0); }
std::string RealtimeRobotState::getToolUniqueId() { return readSelected(&RobotInfo::tool_unique_id, std::string()); }
std::string RealtimeRobotState::getMasterBoardUniqueId() { return readSelected(&RobotInfo::master_board_unique_id, std::string()); }
std::string RealtimeRobotState::getSlaveBoardUniqueId() { return readSelected(&RobotInfo::slave_board_unique_id, std::string()); }
std::string RealtimeRobotState::getPedestalUniqueId() { return readSelected(&RobotInfo::pedestal_unique_id, std::string()); }
std::string RealtimeRobotState::getHandleUniqueId() { return readSelected(&RobotInfo::handle_unique_id, std::string()); }
// The {} fallback is an empty vector, not six entries as in a freshly constructed record.
std::vector<std::string> RealtimeRobotState::getJointUniqueIds() { return readSelected(&RobotInfo::joint_unique_ids, {}); }
std::vector<std::string> RealtimeRobotState::getJointsModelType() { return readSelected(&RobotInfo::joints_model_type, {}); }
std::string RealtimeRobotState::getHardwareInterfaceVersion() { return readSelected(&RobotInfo::hardware_interface_version, std::string()); }
int RealtimeRobotState::getMasterBoardFirmwareVersion() { return readSelected(&RobotInfo::master_board_firmware_version, 0); }
int RealtimeRobotState::getMasterBoardHardwareVersion() { return readSelected(&RobotInfo::master_board_hardware_version, 0); }
int RealtimeRobotState::getSlaveBoardFirmwareVersion() { return readSelected(&RobotInfo::slave_board_firmware_version, 0); }
int RealtimeRobotState::getSlaveBoardHardwareVersion() { return readSelected(&RobotInfo::slave_board_hardware_version, 0); }
int RealtimeRobotState::getToolFirmwareVersion() { return readSelected(&RobotInfo::tool_firmware_version, 0); }
int RealtimeRobotState::getToolHardwareVersion() { return readSelected(&RobotInfo::tool_hardware_version, 0); }
int RealtimeRobotState::getPedestalFirmwareVersion() { return readSelected(&RobotInfo::pedestal_firmware_version, 0); }
int RealtimeRobotState::getPedestalHardwareVersion() { return readSelected(&RobotInfo::pedestal_hardware_version, 0); }
int RealtimeRobotState::getHandleFirmwareVersion() { return readSelected(&RobotInfo::handle_firmware_version, 0); }
int RealtimeRobotState::getHandleHardwareVersion() { return readSelected(&RobotInfo::handle_hardware_version, 0); }
std::vector<int> RealtimeRobotState::getJointFirmwareVersions() { return readSelected(&RobotInfo::joint_firmware_versions, {}); }
std::vector<int> RealtimeRobotState::getJointHardwareVersions() { return readSelected(&RobotInfo::joint_hardware_versions, {}); }
double RealtimeRobotState::getControlBoxTemperature() { return readSelected(&RobotInfo::control_box_temperature, 0.0); }
double RealtimeRobotState::getControlBoxHumidity() { return readSelected(&RobotInfo::control_box_humidity, 0.0); }
double RealtimeRobotState::getMainVoltage() { return readSelected(&RobotInfo::main_voltage, 0.0); }
double RealtimeRobotState::getMainCurrent() { return readSelected(&RobotInfo::robot_current, 0.0); }
double RealtimeRobotState::getRobotVoltage() { return readSelected(&RobotInfo::robot_voltage, 0.0); }
double RealtimeRobotState::getRobotCurrent() { return readSelected(&RobotInfo::robot_current, 0.0); }
int RealtimeRobotState::getCollisionLevel() { return readSelected(&RobotInfo::collision_level, 0); }
int RealtimeRobotState::getHandleIoStatus() { return readSelected(&RobotInfo::handle_io_status, 0); }
int RealtimeRobotState::getStandardDigitalInputNum() { return readSelected(&RobotInfo::standard_digital_input_num, 0); }
int RealtimeRobotState::getToolDigitalInputNum() { return readSelected(&RobotInfo::tool_digital_input_num, 0); }
int RealtimeRobotState::getConfigurableDigitalInputNum() { return readSelected(&RobotInfo::configurable_digital_input_num, 0); }
int RealtimeRobotState::getStandardDigitalOutputNum() { return readSelected(&RobotInfo::standard_digital_output_num, 0); }
int RealtimeRobotState::getToolDigitalOutputNum() { return readSelected(&RobotInfo::tool_digital_output_num, 0); }
int RealtimeRobotState::getConfigurableDigitalOutputNum() { return readSelected(&RobotInfo::configurable_digital_output_num, 0); }
int RealtimeRobotState::getStandardAnalogInputNum() { return readSelected(&RobotInfo::standard_analog_input_num, 0); }
int RealtimeRobotState::getToolAnalogInputNum() { return readSelected(&RobotInfo::tool_analog_input_num, 0); }
int RealtimeRobotState::getStandardAnalogOutputNum() { return readSelected(&RobotInfo::standard_analog_output_num, 0); }
int RealtimeRobotState::getToolAnalogOutputNum() { return readSelected(&RobotInfo::tool_analog_output_num, 0); }
int RealtimeRobotState::getStaticLinkInputNum() { return readSelected(&RobotInfo::static_link_input_num, 0); }
int RealtimeRobotState::getStaticLinkOutputNum() { return readSelected(&RobotInfo::static_link_output_num, 0); }
std::vector<double> RealtimeRobotState::getTcpPose() { return readSelected(&RobotInfo::tcp_pose, {}); }
std::vector<double> RealtimeRobotState::getToolPose() { return readSelected(&RobotInfo::tool_pose, {}); }
std::vector<double> RealtimeRobotState::getTcpSpeed() { return readSelected(&RobotInfo::tcp_speed, {}); }
std::vector<double> RealtimeRobotState::getTcpForce() { return readSelected(&RobotInfo::tcp_force, {}); }
std::vector<double> RealtimeRobotState::getTcpForceSensor() { return readSelected(&RobotInfo::tcp_force_sensor, {}); }
// The fallback payload has empty vectors, unlike a constructed record, whose vectors have 3, 3 and
// 9 entries.
Payload RealtimeRobotState::getPayload() { return readSelected(&RobotInfo::payload, Payload{0.0, {}, {}, {}}); }
std::vector<double> RealtimeRobotState::getJointPositions() { return readSelected(&RobotInfo::joint_positions, {}); }
std::vector<double> RealtimeRobotState::getJointSpeeds() { return readSelected(&RobotInfo::joint_speeds, {}); }
std::vector<double> RealtimeRobotState::getJointCurrents() { return readSelected(&RobotInfo::joint_currents, {}); }
std::vector<double> RealtimeRobotState::getJointVoltages() { return readSelected(&RobotInfo::joint_voltages, {}); }
std::vector<double> RealtimeRobotState::getJointTemperatures() { return readSelected(&RobotInfo::joint_temperatures, {}); }
std::vector<JointStateType> RealtimeRobotState::getJointState() { return readSelected(&RobotInfo::joint_state, {}); }
std::vector<double> RealtimeRobotState::getJointMaxPositions() { return readSelected(&RobotInfo::joint_max_positions, {}); }
std::vector<double> RealtimeRobotState::getJointMinPositions() { return readSelected(&RobotInfo::joint_min_positions, {}); }
std::vector<double> RealtimeRobotState::getJointMaxSpeeds() { return readSelected(&RobotInfo::joint_max_speeds, {}); }
std::vector<double> RealtimeRobotState::getJointMaxAccelerations() { return readSelected(&RobotInfo::joint_max_accelerations, {}); }
std::vector<double> RealtimeRobotState::getTcpMaxSpeeds() { return readSelected(&RobotInfo::tcp_max_speeds, {}); }
std::vector<double> RealtimeRobotState::getTcpMaxAccelerations() { return readSelected(&RobotInfo::tcp_max_accelerations, {}); }
// The fallback matches the gravity a new record starts with.
std::vector<double> RealtimeRobotState::getGravity() { return readSelected(&RobotInfo::gravity, {0.0, 0.0, -9.81}); }
DhParamMap RealtimeRobotState::getRealDHParam() { return readSelected(&RobotInfo::real_dh_param, defaultDhParam()); }
DhParamMap RealtimeRobotState::getTheoryDHParam() { return readSelected(&RobotInfo::theory_dh_param, defaultDhParam()); }

bool RealtimeRobotState::getStandardDigitalInput(int index) { return readSelectedEntry(&RobotInfo::standard_digital_input_bits, index, false); }
bool RealtimeRobotState::getToolDigitalInput(int index) { return readSelectedEntry(&RobotInfo::tool_digital_input_bits, index, false); }
bool RealtimeRobotState::getConfigurableDigitalInput(int index) { return readSelectedEntry(&RobotInfo::configurable_digital_input_bits, index, false); }
bool RealtimeRobotState::getStaticLinkInput(int index) { return readSelectedEntry(&RobotInfo::link_digital_input_bits, index, false); }
bool RealtimeRobotState::getStandardDigitalOutput(int index) { return readSelectedEntry(&RobotInfo::standard_digital_output_bits, index, false); }
bool RealtimeRobotState::getToolDigitalOutput(int index) { return readSelectedEntry(&RobotInfo::tool_digital_output_bits, index, false); }
bool RealtimeRobotState::getConfigurableDigitalOutput(int index) { return readSelectedEntry(&RobotInfo::configurable_digital_output_bits, index, false); }
bool RealtimeRobotState::getStaticLinkOutput(int index) { return readSelectedEntry(&RobotInfo::link_digital_output_bits, index, false); }
double RealtimeRobotState::getStandardAnalogInput(int index) { return readSelectedEntry(&RobotInfo::standard_analog_input_values, index, 0.0); }
double RealtimeRobotState::getToolAnalogInput(int index) { return readSelectedEntry(&RobotInfo::tool_analog_input_values, index, 0.0); }
double RealtimeRobotState::getStandardAnalogOutput(int index) { return readSelectedEntry(&RobotInfo::standard_analog_output_values, index, 0.0); }
double RealtimeRobotState::getToolAnalogOutput(int index) { return readSelectedEntry(&RobotInfo::tool_analog_output_values, index, 0.0); }
int RealtimeRobotState::getEncTickCount(int index) { return readSelectedEntry(&RobotInfo::enc_tick_count, index, 0); }
// clang-format on

std::vector<double> RealtimeRobotState::getTcpForce(const std::vector<double> &frame)
{
    std::vector<double> force;
    {
        // The force is copied under the lock and transformed after release, so the robot_math work
        // does not hold up the frame handlers.
        Lock lock(state_mutex);
        const int selected = selection->index();
        if (!selectsRecord(selected)) {
            // With no robot selected the result is empty. A failed transform below gives six zeros
            // instead.
            return {};
        }
        force = robot_infos[selected].tcp_force;
    }
    try {
        // Any std::exception from the transform, for example one caused by a malformed frame
        // vector, is logged and replaced by six zeros, so the caller never sees it.
        return robot_math::changeFTBase(robot_math::pose_inverse(frame), force);
    } catch (const std::exception &e) {
        RP_LOG_WARNING() << "getTcpForce throws an exception:" << e.what();
        return std::vector<double>(6, 0.0);
    }
}

std::vector<std::string> RealtimeRobotState::getRobotNames() const
{
    Lock lock(state_mutex);
    return robot_names;
}

int RealtimeRobotState::getThreadID()
{
    Lock lock(state_mutex);
    // thread_id and line_number are written from a state frame's runtime context, and only when
    // that context has at least two entries.
    return thread_id;
}

int RealtimeRobotState::getLineNumber()
{
    Lock lock(state_mutex);
    return line_number;
}

RuntimeState RealtimeRobotState::getRuntimeState()
{
    Lock lock(state_mutex);
    return runtime_state;
}

std::vector<std::string> RealtimeRobotState::getModbusSignalNames() const
{
    Lock lock(state_mutex);
    return modbus_signal_names;
}

std::vector<int> RealtimeRobotState::getModbusSignalValues() const
{
    Lock lock(state_mutex);
    return modbus_signal_values;
}

std::vector<int> RealtimeRobotState::getModbusSignalErrors() const
{
    Lock lock(state_mutex);
    return modbus_signal_errors;
}

std::vector<GripperStatus> RealtimeRobotState::getAllGripperStatusData()
{
    Lock lock(state_mutex);
    return gripper_statuses;
}

GripperStatus RealtimeRobotState::getGripperStatusDataByName(const std::string &name)
{
    Lock lock(state_mutex);
    // Returns the first status with a matching name, or a default-constructed status when none
    // matches.
    const auto found = std::find_if(gripper_statuses.begin(), gripper_statuses.end(),
                                    [&name](const GripperStatus &status) { return status.name == name; });
    return found != gripper_statuses.end() ? *found : GripperStatus{};
}

void RealtimeRobotState::addModbusSignalName(const std::string &name)
{
    Lock lock(state_mutex);
    // Re-sorting after each insertion keeps the list ordered. A name added twice is stored twice.
    modbus_signal_names.push_back(name);
    std::sort(modbus_signal_names.begin(), modbus_signal_names.end());
}

void RealtimeRobotState::removeModbusSignalName(const std::string &name)
{
    Lock lock(state_mutex);
    // Removes only the first occurrence, so a name added twice needs two calls to disappear.
    const auto found = std::find(modbus_signal_names.begin(), modbus_signal_names.end(), name);
    if (found != modbus_signal_names.end()) {
        modbus_signal_names.erase(found);
    }
}

}  // namespace korvu_sdk
}  // namespace temla
