// Destroying the proxy while its workers run, and queued delivery to a receiver in another thread.

#include <QThread>

#include <atomic>

#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

using temla::common_interface::RobotModeType;

using Lifetime = SimFixture;

// Four jobs run when the proxy is destroyed: two PROFINET fills (the second waits for the first),
// an EtherNet/IP fill and a connect worker. Destruction must cancel the fills, still call the
// connect callback, and never start the waiting fill.
TEST_F(Lifetime, DestroyWhileFillsAndAConnectRun)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    // A long request bound keeps the stalled reads from failing by timeout before the proxy is
    // destroyed.
    proxy->getRpcClient()->setRequestTimeout(5000);
    // The PROFINET fill waits (100 ms polls) for slots that never get ready; a second one waits for it.
    sim->setRegister("__internal.pn_server.slots_ready", 0);
    auto parser = batchOf({message(31, 3, "robot1", {"true"}), message(31, 3, "robot1", {"true"})});
    proxy->robotMessageCallback(parser);
    // Two reads show the first fill is already polling for ready slots.
    ASSERT_TRUE(sim->waitForCallCount("RegisterControl.getInt32", 2, std::chrono::seconds(5)));
    // The EtherNet/IP fill reads slowly.
    sim->stallMethod("RegisterControl.getInt32", std::chrono::milliseconds(20));
    const int reads_before = sim->callCount("RegisterControl.getInt32");
    auto eip = batchOf({message(51, 3, "robot1", {"1"})});
    proxy->robotMessageCallback(eip);
    // Three reads past the count taken before the EtherNet/IP batch show the reads are under way,
    // each now stalled 20 ms.
    ASSERT_TRUE(sim->waitForCallCount("RegisterControl.getInt32", reads_before + 3, std::chrono::seconds(5)));
    // A connect worker retries the script client.
    sim->dropConnections(temla::korvu_sim::ServerKind::Script);
    // The script client must first see the drop, so that nonblock_connect has a connection to
    // retry.
    ASSERT_TRUE(waitUntil([&] { return !proxy->getScriptClient()->hasConnected(); }));
    // The flag is shared because the callback copies it and may run on a worker after the test has
    // released the proxy.
    auto connect_done = std::make_shared<std::atomic<bool>>(false);
    proxy->nonblock_connect(host(), sim->basePort(), [connect_done](bool) { *connect_done = true; });

    proxy.reset();

    EXPECT_TRUE(waitUntil([&] { return connect_done->load(); }));
    EXPECT_TRUE(waitUntil([] {
        return LogCapture::contains("The PN address table fill was cancelled.") &&
               LogCapture::contains("The EIP address table fill was cancelled.");
    }));
    // The fills end by cancellation, not by the slots-ready wait running out.
    EXPECT_FALSE(LogCapture::contains("pn_server ready timeout!"));
    // The waiting fill never starts.
    EXPECT_EQ(LogCapture::count("The PN address table fill was cancelled."), 1);
    // The stall is removed so that it does not slow the simulator's later requests.
    sim->clearMethodFaults();
}

TEST_F(Lifetime, QueuedDeliveryToAnotherThread)
{
    connectAndLogin();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    QThread thread;
    // The recorder is moved to the other thread before anything is emitted, so AutoConnection
    // queues every signal to it.
    auto *recorder = new SignalRecorder(proxy.get(), Qt::AutoConnection);
    recorder->moveToThread(&thread);
    thread.start();

    const auto msg = message(20001, 1, "robot1", {"X"});
    auto parser = batchOf({msg, message(30045, 3, "robot1", {"RobotModeType.Idle"}),
                           message(30039, 3, "robot1", {"SafetyModeType.Recovery"}),
                           message(30027, 3, "robot1", {"OperationalModeType.Automatic"})});
    // The batch is dispatched from a plain std::thread, as the SDK's callbacks are.
    std::thread sdk_like([&] { proxy->robotMessageCallback(parser); });
    sdk_like.join();
    proxy->selectRobot(-1);

    // The runtime state signal is awaited as the sign that the queued calls have been delivered.
    ASSERT_TRUE(waitUntil([&] { return recorder->named("runtimeStateChanged").size() == 1; }));
    for (const auto &entry : recorder->all()) {
        EXPECT_EQ(entry.thread, &thread) << entry.signature.toStdString();
    }
    std::vector<SignalRecorder::Entry> records;
    for (const auto &entry : recorder->all()) {
        if (entry.signature == "robotMessageRecieved(int,QString,int,RobotMsg)") {
            records.push_back(entry);
        }
    }
    ASSERT_EQ(records.size(), 4u);
    // A queued connection can carry RobotMsg only as a registered metatype, so the type of the
    // argument is checked before it is cast.
    ASSERT_EQ(records[0].args[3].userType(), qMetaTypeId<RobotMsg>());
    EXPECT_EQ(qvariant_cast<RobotMsg>(records[0].args[3]), msg);
    ASSERT_FALSE(recorder->named("robotModeChanged").empty());
    EXPECT_EQ(recorder->named("robotModeChanged")[0].args,
              (QVariantList{0, static_cast<int>(RobotModeType::Idle)}));
    EXPECT_EQ(recorder->named("safetyModeChanged")[0].args, (QVariantList{0, 3}));
    EXPECT_EQ(recorder->named("operationalModeChanged")[0].args, (QVariantList{0, 1}));
    EXPECT_EQ(recorder->named("runtimeStateChanged")[0].args, (QVariantList{6}));
    EXPECT_EQ(recorder->named("popup").size(), 1u);

    // The thread is stopped first, so that no queued call reaches the recorder while it is
    // deleted.
    thread.quit();
    thread.wait();
    delete recorder;
}

}  // namespace
}  // namespace proxy_test
