// The gateway program against a real broker (mosquitto) and two simulated controllers, watched by a
// subscriber that decodes every payload.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "sparkplug_recorder.h"

namespace
{

using gateway_test::countOf;
using gateway_test::lastOf;
using gateway_test::metricNamed;
using gateway_test::Received;
using gateway_test::SparkplugRecorder;
using nlohmann::json;
using std::chrono::seconds;

// Waits are generous: the suite runs on a loaded two-core machine.
constexpr seconds kStartBound{30};
// Bound for each single expected event once the gateway is running.
constexpr seconds kEventBound{20};
// Joints pushed into the left simulator, compared with the published Joint/N/Position within 1e-4.
const std::vector<double> kLeftJoints{0.11, -1.2, 0.33, -1.4, 0.55, 0.06};
// The digital input set on the left robot, checked as that bit of IO/DigitalIn.
constexpr int kLeftInput = 3;
// A joint error of the left robot, which raises a popup.
constexpr int kLeftMessage = 10001;

// A child process with its output in a file; killed when it goes.
class Child
{
public:
    // Starts the process at once; its merged output is appended to log, so a restart keeps the
    // earlier output.
    Child(QString program, QStringList arguments, QString log)
        : program(std::move(program)), arguments(std::move(arguments)), log(std::move(log))
    {
        start();
    }
    // Destruction kills the process, so fixture teardown stops every child.
    ~Child() { kill(); }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    void start()
    {
        // A new QProcess on each start, so start can follow kill when a test restarts a child.
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(log, QIODevice::Append);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << program.toStdString();
    }
    void kill()
    {
        // Does nothing if the process has already stopped, so kill may run again from the
        // destructor.
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    std::string output() const
    {
        // Reads the whole log, so it includes every run of this child.
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

private:
    QString program;
    QStringList arguments;
    QString log;
    std::unique_ptr<QProcess> process;
};

bool canListen(int port)
{
    QTcpServer server;
    // The server closes when it leaves scope, so the port is free again after the check.
    return server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}

// A loopback base port whose simulator ports (base + 2, + 4, + 10) are free at the time of the call.
int freeBasePort()
{
    // Draws bases from 20000 to 60000 until the three simulator ports can all be listened on.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 60000);
    for (;;) {
        const int base = pick(random);
        if (canListen(base + 2) && canListen(base + 4) && canListen(base + 10)) {
            return base;
        }
    }
}

int freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is read back before the server closes.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void writeFile(const QString &path, const std::string &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

json scenario(const std::string &robot, json events)
{
    // A simulator scenario with one powered-off, six-joint robot of the given name and its timed
    // events.
    return json{{"robots", {{{"name", robot}, {"dof", 6}, {"robot_mode", "RobotModeType.PowerOff"}}}},
                {"events", std::move(events)}};
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    // Polls every 50 ms; it returns false only after the deadline, so a condition already true
    // returns at once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class GatewayEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        broker_port = freePort();
        // Mosquitto listens on loopback only, with anonymous access and no persistence, so the
        // restart later in the test keeps nothing from before.
        writeFile(path("mosquitto.conf"), "listener " + std::to_string(broker_port) +
                                              " 127.0.0.1\nallow_anonymous true\npersistence false\n");
        // Both controllers use this password file; the final check makes sure admin never appears
        // in the gateway log.
        writeFile(path("pw"), "admin\n");
        // The robots are powered off, so that pushing their arms moves them: the left one to known joints
        // (with one input set, then a joint error that raises a popup), the right one every quarter second.
        json left_events = json::array(
            {json{{"at", 0.2}, {"push_joints", {{"robot", 0}, {"q", kLeftJoints}}}},
             json{{"at", 0.2},
                  {"input", {{"robot", 0}, {"bank", "standard"}, {"index", kLeftInput}, {"value", true}}}},
             json{{"at", 3.0}, {"message", {{"code", kLeftMessage}, {"level", 1}, {"args", {"3"}}}}}});
        json right_events = json::array();
        // 239 pushes, one every 0.25 s, cycling the first joint through 0.01 times i mod 7, so the
        // right robot keeps changing for about 60 seconds.
        for (int i = 1; i < 240; ++i) {
            right_events.push_back(json{
                {"at", 0.25 * i}, {"push_joints", {{"robot", 0}, {"q", {0.01 * (i % 7), 0, 0, 0, 0, 0}}}}});
        }
        writeFile(path("left.json"), scenario("arm", left_events).dump());
        writeFile(path("right.json"), scenario("arm", right_events).dump());
        // Each simulator has its own base port, and the gateway config points each controller at
        // it.
        left_port = freeBasePort();
        right_port = freeBasePort();
        // Only Program/Pause is allowed, so the Program/Stop sent later must be refused.
        const json config{
            {"broker", broker()},
            {"group", "plant"},
            {"node", "cell1"},
            {"commands", {"Program/Pause"}},
            {"controllers",
             {{{"name", "left"}, {"host", "127.0.0.1"}, {"port", left_port}, {"password_file", "pw"}},
              {{"name", "right"}, {"host", "127.0.0.1"}, {"port", right_port}, {"password_file", "pw"}}}}};
        writeFile(path("gateway.json"), config.dump(2));

        // Broker first, then the simulators, then the recorder, which connects before the gateway
        // starts so it sees the first births.
        mosquitto = std::make_unique<Child>(MOSQUITTO_PROGRAM, QStringList{"-c", path("mosquitto.conf")},
                                            path("mosquitto.log"));
        left = simulator("left", left_port);
        right = simulator("right", right_port);
        recorder = std::make_unique<SparkplugRecorder>(broker(), "plant");
        ASSERT_TRUE(recorder->connect(kStartBound)) << mosquitto->output();
        gateway = std::make_unique<Child>(GATEWAY_PROGRAM, QStringList{"--config", path("gateway.json")},
                                          path("gateway.log"));
    }

    QString path(const char *name) const { return dir.filePath(name); }
    std::string broker() const { return "tcp://127.0.0.1:" + std::to_string(broker_port); }
    std::unique_ptr<Child> simulator(const char *name, int port)
    {
        return std::make_unique<Child>(SIMULATOR_PROGRAM,
                                       QStringList{"--port", QString::number(port), "--scenario",
                                                   path((std::string(name) + ".json").c_str())},
                                       path((std::string(name) + "-sim.log").c_str()));
    }
    // True once the recorder holds at least count messages of the type for the device, or false
    // when bound runs out.
    bool waitForCount(const std::string &type, const std::string &device, std::size_t count, seconds bound)
    {
        return recorder->waitFor([&](const auto &all) { return countOf(all, type, device) >= count; }, bound);
    }
    // Gives the bdSeq of the last message of the type, or 999 after recording a failure when there
    // is none.
    std::uint64_t lastBdSeq(const std::string &type)
    {
        const auto all = recorder->messages();
        const long index = lastOf(all, type);
        EXPECT_GE(index, 0) << type;
        const auto *metric =
            index < 0 ? nullptr : metricNamed(all[static_cast<std::size_t>(index)].payload, "bdSeq");
        EXPECT_NE(metric, nullptr);
        return metric == nullptr ? 999 : metric->long_value();
    }
    std::string context() const { return "gateway log:\n" + gateway->output(); }
    // The left robot's published joints and inputs, for a failure message.
    std::string leftValues() const
    {
        // Shows none for a metric not yet seen and the long value for one without a double.
        std::string text = "left_arm:";
        for (const char *name :
             {"Joint/1/Position", "Joint/2/Position", "Joint/6/Position", "IO/DigitalIn"}) {
            const auto metric = recorder->value("left_arm", name);
            text += std::string(" ") + name + "=" +
                    (!metric                      ? "none"
                     : metric->has_double_value() ? std::to_string(metric->double_value())
                                                  : std::to_string(metric->long_value()));
        }
        return text;
    }

    QTemporaryDir dir;
    int broker_port = 0;
    int left_port = 0;
    int right_port = 0;
    std::unique_ptr<Child> mosquitto;
    std::unique_ptr<Child> left;
    std::unique_ptr<Child> right;
    std::unique_ptr<SparkplugRecorder> recorder;
    std::unique_ptr<Child> gateway;
};

TEST_F(GatewayEndToEnd, PublishesTheCellThroughLossesRebirthsAndItsOwnDeath)
{
    // Births, then the simulators' values.
    ASSERT_TRUE(waitForCount("DBIRTH", "left_arm", 1, kStartBound)) << context();
    ASSERT_TRUE(waitForCount("DBIRTH", "right_arm", 1, kStartBound)) << context();
    // Waits until every pushed joint of the left robot and its input bit have been published.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (std::size_t k = 0; k < kLeftJoints.size(); ++k) {
                const auto joint =
                    recorder->value("left_arm", "Joint/" + std::to_string(k + 1) + "/Position");
                if (!joint || std::fabs(joint->double_value() - kLeftJoints[k]) > 1e-4) {
                    return false;
                }
            }
            const auto inputs = recorder->value("left_arm", "IO/DigitalIn");
            // Shifts the input word right by kLeftInput and keeps the low bit, so this tests input
            // 3 alone.
            return inputs && (inputs->long_value() >> kLeftInput & 1U) == 1U;
        },
        kEventBound))
        << leftValues() << "\n"
        << context();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto code = recorder->value("left_arm", "Message/Code");
            const auto text = recorder->value("left_arm", "Message/Text");
            const auto popups = recorder->value("left_arm", "Popup/Open");
            // The joint error must appear as the message code with a non-empty text and exactly
            // one open popup.
            return code && code->int_value() == kLeftMessage && text && !text->string_value().empty() &&
                   popups && popups->int_value() == 1;
        },
        kEventBound))
        << context();
    // Three DDATA from the right robot show that its changes keep being published.
    ASSERT_TRUE(waitForCount("DDATA", "right_arm", 3, kEventBound)) << context();
    EXPECT_EQ(recorder->value("left_arm", "Connection/State")->string_value(), "Ready");

    // A rebirth on request, with the connection's bdSeq.
    const std::uint64_t bd_seq = lastBdSeq("NBIRTH");
    recorder->command("cell1", "", "Node Control/Rebirth", true);
    ASSERT_TRUE(waitForCount("NBIRTH", "", 2, kEventBound)) << context();
    ASSERT_TRUE(waitForCount("DBIRTH", "left_arm", 2, kEventBound)) << context();
    EXPECT_EQ(lastBdSeq("NBIRTH"), bd_seq);

    // A command the configuration does not allow is refused and logged.
    recorder->command("cell1", "left_arm", "Program/Stop", true);
    EXPECT_TRUE(waitUntil(
        [&] { return gateway->output().find("refused DCMD Program/Stop for left_arm") != std::string::npos; },
        kEventBound))
        << context();

    // A controller dies and returns; the other one keeps publishing meanwhile.
    left->kill();
    ASSERT_TRUE(waitForCount("DDEATH", "left_arm", 1, kEventBound)) << context();
    // Counts the right robot's data when the left dies, then requires two more messages, so the
    // right robot is seen publishing during the outage.
    const std::size_t right_data = countOf(recorder->messages(), "DDATA", "right_arm");
    ASSERT_TRUE(waitForCount("DDATA", "right_arm", right_data + 2, kEventBound)) << context();
    left = simulator("left", left_port);
    // The third DBIRTH follows the first birth and the requested rebirth.
    ASSERT_TRUE(waitForCount("DBIRTH", "left_arm", 3, kEventBound)) << context();

    // The broker restarts: a new connection, a new bdSeq, every birth again.
    mosquitto->kill();
    mosquitto->start();
    // Waits for the recorder's second (reconnected) entry after the broker comes back.
    ASSERT_TRUE(waitForCount("(reconnected)", "", 2, kEventBound)) << mosquitto->output();
    const std::size_t births = countOf(recorder->messages(), "NBIRTH");
    // If the gateway's NBIRTH arrived before the recorder subscribed again, it is missed; after
    // five seconds a rebirth is requested instead.
    if (!waitForCount("NBIRTH", "", births + 1, seconds(5))) {
        // The gateway was back before this subscriber: ask for the births it missed.
        recorder->command("cell1", "", "Node Control/Rebirth", true);
        ASSERT_TRUE(waitForCount("NBIRTH", "", births + 1, kEventBound)) << context();
    }
    // The new connection's will and births carry a bdSeq different from the first connection's.
    EXPECT_NE(lastBdSeq("NBIRTH"), bd_seq);
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto all = recorder->messages();
            const long birth = lastOf(all, "NBIRTH");
            // Both DBIRTHs must come after the latest NBIRTH in the recorder's order.
            return lastOf(all, "DBIRTH", "left_arm") > birth && lastOf(all, "DBIRTH", "right_arm") > birth;
        },
        kEventBound))
        << context();

    // Killed outright: the broker delivers the will, whose bdSeq is that of the last birth.
    const std::uint64_t last_birth = lastBdSeq("NBIRTH");
    // Without a clean disconnect the broker publishes the will, which the recorder sees as NDEATH.
    gateway->kill();
    ASSERT_TRUE(waitForCount("NDEATH", "", 1, kEventBound)) << context();
    EXPECT_EQ(lastBdSeq("NDEATH"), last_birth);

    // An empty string means the recorder found no messages out of order.
    EXPECT_EQ(recorder->orderViolation(), "");
    EXPECT_EQ(gateway->output().find("admin"), std::string::npos) << "a password was logged";
}

TEST(GatewayProgram, ConfigurationErrorsNameTheKeyAndExitOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bad.json");
    // rate is not a key the parser knows, rate_hz is, so the program must exit with 1 and print
    // that key.
    writeFile(file, R"({"broker": "tcp://127.0.0.1:1", "group": "g", "node": "n", "rate": 5,
                       "controllers": [{"name": "a", "host": "127.0.0.1"}]})");
    QProcess program;
    program.start(GATEWAY_PROGRAM, {"--config", file});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_NE(program.readAllStandardError().toStdString().find("rate: is not a known key"),
              std::string::npos);
}

}  // namespace
