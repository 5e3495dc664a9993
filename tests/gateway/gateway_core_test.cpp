// The Sparkplug edge node driven with fake devices: births, deaths, data by exception, sequence
// numbers and the commands it takes or refuses.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "gateway_core.h"

namespace
{

using namespace gateway;

// Test double for a controller: ready() and values() return the public fields up and state, which
// tests change between ticks, and execute records each command instead of acting on it.
class FakeDevice : public DeviceSource
{
public:
    FakeDevice()
    {
        state.connection_state = "Ready";
        state.joint_positions = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
        // A speed fraction of 0.8 lets the command tests treat 0.9 as raising the speed and 0.25
        // as lowering it.
        state.speed_fraction = 0.8;
    }
    bool ready() const override { return up; }
    DeviceValues values() const override { return state; }
    void execute(DeviceCommand command, double value) override { executed.emplace_back(command, value); }

    bool up = true;
    DeviceValues state;
    std::vector<std::pair<DeviceCommand, double>> executed;
};

// One captured publish, with its topic split and its payload decoded.
struct Sent {
    std::string type;  // NBIRTH, DBIRTH, ...
    std::string device;
    sparkplug::Payload payload;
};

class RecordingPublisher : public Publisher
{
public:
    // Topics read spBv1.0/group/TYPE/node with an optional /device; the type is the third segment
    // and the device is everything after the fourth slash, empty for node messages.
    void publish(const std::string &topic, const std::string &bytes) override
    {
        Sent sent;
        const auto first = topic.find('/', topic.find('/') + 1) + 1;  // after "spBv1.0/plant/"
        const auto second = topic.find('/', first);
        sent.type = topic.substr(first, second - first);
        const auto device = topic.find('/', second + 1);
        sent.device = device == std::string::npos ? "" : topic.substr(device + 1);
        // A payload that fails to decode is reported as a failure but still recorded.
        EXPECT_TRUE(sent.payload.ParseFromString(bytes)) << topic;
        messages.push_back(sent);
    }
    // Hands over the messages sent since the last call and leaves the list empty, so each check
    // sees only what the previous step sent.
    std::vector<Sent> take() { return std::exchange(messages, {}); }

    std::vector<Sent> messages;
};

// Builds an encoded command payload holding one metric, addressed by name, or by alias when name
// is empty.
std::string commandPayload(const std::string &name, const MetricValue &value, std::uint64_t alias = 0)
{
    sparkplug::Payload payload;
    payload.set_timestamp(epochMilliseconds());
    auto *metric = payload.add_metrics();
    if (name.empty()) {
        metric->set_alias(alias);
    } else {
        metric->set_name(name);
    }
    setValue(*metric, value, true);
    return payload.SerializeAsString();
}

// Fixture with a core for group plant and node cell, deadband 1e-3 and no allowed commands, two
// fake devices and a publisher recording every message; warnings collects each line the core
// reports.
class EdgeNode : public ::testing::Test
{
protected:
    // publisher and warnings are declared before core, so they exist when it is built; the devices
    // are declared after core and are added in the body, once all members exist.
    EdgeNode()
        : core(NodeSettings{"plant", "cell", 1e-3, {}}, publisher,
               [this](const std::string &line) { warnings.push_back(line); })
    {
        core.addDevice("c1_arm", first);
        core.addDevice("c2_arm", second);
    }

    // Takes the will before reporting the connection, and keeps it for the tests to decode.
    void connect()
    {
        will = core.willForNextConnection();
        core.connected();
    }

    // The metric of the device's last birth by name.
    static const sparkplug::Payload::Metric &born(const Sent &birth, const std::string &name)
    {
        for (const auto &metric : birth.payload.metrics()) {
            if (metric.name() == name) {
                return metric;
            }
        }
        throw std::runtime_error("no metric " + name);
    }

    RecordingPublisher publisher;
    std::vector<std::string> warnings;
    GatewayCore core;
    FakeDevice first;
    FakeDevice second;
    std::string will;
};

TEST_F(EdgeNode, BirthsDeclareEveryMetricWithUniqueAliasesAndTheWillsBdSeq)
{
    // The second device is not ready, so only one DBIRTH follows the NBIRTH.
    second.up = false;
    // After one discarded call the will carries bdSeq 1, and the NBIRTH must carry that same
    // value.
    core.willForNextConnection();  // an attempt that failed
    connect();
    const auto sent = publisher.take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, "NBIRTH");
    EXPECT_EQ(sent[0].payload.seq(), 0u);
    sparkplug::Payload death;
    ASSERT_TRUE(death.ParseFromString(will));
    // Unlike births and data, the will has no seq.
    EXPECT_FALSE(death.has_seq());
    EXPECT_EQ(death.metrics(0).name(), "bdSeq");
    EXPECT_EQ(death.metrics(0).long_value(), 1u);
    EXPECT_EQ(born(sent[0], "bdSeq").long_value(), 1u);
    EXPECT_EQ(born(sent[0], "Node Control/Rebirth").datatype(), sparkplug::Boolean);

    EXPECT_EQ(sent[1].type, "DBIRTH");
    EXPECT_EQ(sent[1].device, "c1_arm");
    EXPECT_EQ(sent[1].payload.seq(), 1u);
    // Expected datatype for a sample of metric names; Program/Line starts at -1, which is stored
    // in the unsigned int field, hence the int32 cast below.
    const std::map<std::string, sparkplug::DataType> types{
        {"Connection/State", sparkplug::String}, {"Mode/Robot", sparkplug::Int32},
        {"Program/Line", sparkplug::Int32},      {"Joint/6/Position", sparkplug::Double},
        {"TCP/RZ", sparkplug::Double},           {"IO/DigitalOut", sparkplug::UInt64},
        {"Message/Text", sparkplug::String},     {"Popup/Open", sparkplug::Int32}};
    for (const auto &[name, type] : types) {
        EXPECT_EQ(born(sent[1], name).datatype(), static_cast<std::uint32_t>(type)) << name;
    }
    EXPECT_EQ(static_cast<std::int32_t>(born(sent[1], "Program/Line").int_value()), -1);
    EXPECT_EQ(born(sent[1], "Joint/1/Position").double_value(), 0.1);
    // Aliases must be unique across the node's NBIRTH and the device's DBIRTH, starting from the
    // rebirth control's alias.
    std::set<std::uint64_t> aliases{born(sent[0], "Node Control/Rebirth").alias()};
    for (const auto &metric : sent[1].payload.metrics()) {
        EXPECT_TRUE(aliases.insert(metric.alias()).second) << metric.name();
    }
}

TEST_F(EdgeNode, DataCarriesOnlyWhatMovedBeyondTheDeadbandSinceItWasLastPublished)
{
    connect();
    const auto births = publisher.take();
    const auto joint1 = born(births[1], "Joint/1/Position").alias();
    const auto text = born(births[1], "Message/Text").alias();
    // With nothing changed since the births, a tick publishes nothing.
    core.tick();
    EXPECT_TRUE(publisher.take().empty());

    // With a deadband of 1e-3, 0.1006 is 0.0006 from the published 0.1 and is held back; 0.1012 is
    // then 0.0012 from that last published value, not from the previous tick, so it is sent.
    first.state.joint_positions[0] += 0.0006;  // within the deadband
    core.tick();
    EXPECT_TRUE(publisher.take().empty());
    first.state.joint_positions[0] += 0.0006;  // adds up beyond it
    first.state.message_text = "Protective stop";
    core.tick();
    auto sent = publisher.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "DDATA");
    // Only the two changed metrics are sent, by alias without names, in this order.
    ASSERT_EQ(sent[0].payload.metrics_size(), 2);
    EXPECT_EQ(sent[0].payload.metrics(0).alias(), joint1);
    EXPECT_FALSE(sent[0].payload.metrics(0).has_name());
    EXPECT_DOUBLE_EQ(sent[0].payload.metrics(0).double_value(), 0.1012);
    EXPECT_EQ(sent[0].payload.metrics(1).alias(), text);
    EXPECT_EQ(sent[0].payload.metrics(1).string_value(), "Protective stop");

    // A changed metric set is announced with a fresh DBIRTH rather than DDATA.
    first.state.joint_positions.push_back(0.0);  // a seventh joint: a new metric set
    core.tick();
    sent = publisher.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "DBIRTH");
    EXPECT_NO_THROW(born(sent[0], "Joint/7/Position"));
}

TEST_F(EdgeNode, DevicesAreBornAndDieWithTheirReadinessAndNothingIsSentOffline)
{
    connect();
    publisher.take();
    first.up = false;
    // Losing readiness publishes a DDEATH with no metrics, and regaining it a new DBIRTH.
    core.tick();
    auto sent = publisher.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "DDEATH");
    EXPECT_EQ(sent[0].device, "c1_arm");
    EXPECT_EQ(sent[0].payload.metrics_size(), 0);

    first.up = true;
    core.tick();
    sent = publisher.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "DBIRTH");

    core.disconnected();
    first.state.robot_mode = 7;
    first.up = false;
    // While disconnected, ticks publish nothing even though the first device changed and went
    // down; after reconnecting, births go only to ready devices.
    core.tick();
    EXPECT_TRUE(publisher.take().empty());
    connect();
    sent = publisher.take();
    ASSERT_EQ(sent.size(), 2u);  // NBIRTH and the one ready device
    EXPECT_EQ(sent[0].type, "NBIRTH");
    // The second will taken in this test carries bdSeq 1.
    EXPECT_EQ(born(sent[0], "bdSeq").long_value(), 1u);
    EXPECT_EQ(sent[1].device, "c2_arm");
}

TEST_F(EdgeNode, SeqCountsEveryMessageOfTheNodeAndWraps)
{
    connect();
    // A fixed seed makes the toggles, joint moves and popup counts the same on every run, and 600
    // ticks give more than 256 messages, so seq must wrap.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 3);
    for (int i = 0; i < 600; ++i) {
        switch (pick(random)) {
            case 0:
                first.up = !first.up;
                break;
            case 1:
                second.state.joint_positions[2] += 0.01;
                break;
            case 2:
                first.state.popups_open += 1;
                break;
            default:
                break;
        }
        core.tick();
    }
    const auto sent = publisher.take();
    ASSERT_GT(sent.size(), 300u);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        // seq rises by one with every node message, births, deaths and data of all devices alike,
        // and wraps from 255 to 0.
        ASSERT_EQ(sent[i].payload.seq(), (sent[i - 1].payload.seq() + 1) % 256) << i;
    }
}

TEST_F(EdgeNode, RebirthRequestRepeatsEveryBirthFromSeqZero)
{
    connect();
    core.tick();
    second.state.program_line = 12;
    core.tick();
    publisher.take();
    core.handleMessage("spBv1.0/plant/NCMD/cell", commandPayload("Node Control/Rebirth", true));
    auto sent = publisher.take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, "NBIRTH");
    EXPECT_EQ(sent[0].payload.seq(), 0u);
    EXPECT_EQ(born(sent[2], "Program/Line").int_value(), 12u);

    // Alias 1 triggers the same three births as the name Node Control/Rebirth.
    core.handleMessage("spBv1.0/plant/NCMD/cell", commandPayload("", true, 1));  // by alias
    EXPECT_EQ(publisher.take().size(), 3u);
    // An unknown node command and an undecodable payload each give one warning and publish
    // nothing.
    core.handleMessage("spBv1.0/plant/NCMD/cell", commandPayload("Node Control/Reboot", true));
    core.handleMessage("spBv1.0/plant/NCMD/cell", "\xff\xff not protobuf");
    EXPECT_TRUE(publisher.take().empty());
    EXPECT_EQ(warnings.size(), 2u);
}

TEST(EdgeNodeCommands, OnlyAllowedCommandsWithSoundValuesReachTheDevice)
{
    struct Case {
        const char *name;
        MetricValue value;
        bool executed;
    };
    // Each case builds its own core allowing three commands, with a device at speed 0.8; a command
    // reaches execute only when allowed and its value is sound, and otherwise logs exactly one
    // warning. Pause and stop need true, and Speed/Fraction needs a double from 0 up to the
    // current 0.8.
    const Case cases[] = {
        {"Program/Pause", true, true},
        {"Program/Pause", false, false},
        {"Program/Pause", std::int32_t{1}, false},
        {"Motion/Stop", true, true},
        {"Program/Stop", true, false},  // not allowed
        {"Speed/Fraction", 0.25, true},
        {"Speed/Fraction", 0.9, false},  // raising
        {"Speed/Fraction", -0.1, false},
        {"Speed/Fraction", true, false},
        {"Joint/1/Position", 1.0, false},
        {"Program/Run", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPublisher publisher;
        std::vector<std::string> warnings;
        GatewayCore core(NodeSettings{"plant",
                                      "cell",
                                      1e-4,
                                      {DeviceCommand::ProgramPause, DeviceCommand::MotionStop,
                                       DeviceCommand::SpeedFraction}},
                         publisher, [&](const std::string &line) { warnings.push_back(line); });
        FakeDevice device;
        core.addDevice("c1_arm", device);
        core.willForNextConnection();
        core.connected();
        core.handleMessage("spBv1.0/plant/DCMD/cell/c1_arm", commandPayload(c.name, c.value));
        EXPECT_EQ(device.executed.size(), c.executed ? 1u : 0u);
        EXPECT_EQ(warnings.size(), c.executed ? 0u : 1u);
    }
}

TEST_F(EdgeNode, CommandsByAliasForUnknownOrAbsentDevicesAreHandled)
{
    // A second core that shares the fixture's publisher and first device and allows only
    // Speed/Fraction; the fixture core never connects, so the publisher holds only this core's
    // births.
    NodeSettings settings{"plant", "cell", 1e-4, {DeviceCommand::SpeedFraction}};
    GatewayCore allowing(settings, publisher, [this](const std::string &line) { warnings.push_back(line); });
    allowing.addDevice("c1_arm", first);
    allowing.willForNextConnection();
    allowing.connected();
    const auto births = publisher.take();
    const auto speed = born(births[1], "Speed/Fraction").alias();
    // A DCMD by the alias from the device's birth executes like one by name.
    allowing.handleMessage("spBv1.0/plant/DCMD/cell/c1_arm", commandPayload("", 0.5, speed));
    ASSERT_EQ(first.executed.size(), 1u);
    EXPECT_EQ(first.executed[0], std::make_pair(DeviceCommand::SpeedFraction, 0.5));

    // An unknown device, another group and a device that is not ready each give a warning and no
    // execution.
    allowing.handleMessage("spBv1.0/plant/DCMD/cell/c9_arm", commandPayload("Speed/Fraction", 0.1));
    allowing.handleMessage("spBv1.0/other/DCMD/cell/c1_arm", commandPayload("Speed/Fraction", 0.1));
    first.up = false;
    allowing.handleMessage("spBv1.0/plant/DCMD/cell/c1_arm", commandPayload("Speed/Fraction", 0.1));
    EXPECT_EQ(first.executed.size(), 1u);
    EXPECT_EQ(warnings.size(), 3u);
}

}  // namespace
