// The connection state machine: to Ready, one Reconnecting per outage and back to Ready with the same
// robot, and the ways to Failed.
#include <QThread>

#include <atomic>

#include "session_fixture.h"

namespace session_test
{
namespace
{

using temla::korvu_sim::ServerKind;

TEST_F(SessionTest, OpensThroughConnectingAndLoggingInToReadyWithAFrame)
{
    // Index 1 is the second robot, which the simulator names robot2; states has recorded every
    // stateChanged since SetUp.
    openReady(1);
    // Exactly these three transitions, in this order, with nothing before Connecting.
    EXPECT_EQ(states, (std::vector<State>{State::Connecting, State::LoggingIn, State::Ready}));
    EXPECT_EQ(session->robotName(), "robot2");
    EXPECT_TRUE(session->lastError().isEmpty());
    const auto snapshot = session->snapshot();
    EXPECT_GT(snapshot.sequence, 0u);
    // A first frame has arrived: its sequence is positive and it is not stale.
    EXPECT_FALSE(snapshot.stale);
    EXPECT_EQ(snapshot.joint_positions, sim->jointPositions(1));

    // close reaches Disconnected at once, and the snapshot it leaves is marked stale.
    session->close();
    EXPECT_EQ(session->state(), State::Disconnected);
    EXPECT_TRUE(session->snapshot().stale);
}

TEST_F(SessionTest, EachDroppedConnectionGivesOneReconnectingAndReadyWithTheSameRobot)
{
    openReady(1);
    // Whichever client notices the loss, and however many do, one outage is one Reconnecting.
    const ServerKind drops[] = {ServerKind::All, ServerKind::Rpc, ServerKind::Realtime, ServerKind::Script,
                                ServerKind::All};
    // outages counts the drops so far; each must add exactly one Reconnecting before Ready
    // returns.
    int outages = 0;
    for (ServerKind kind : drops) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto before = session->snapshot().sequence;
        sim->dropConnections(kind);
        ++outages;
        ASSERT_TRUE(test_support::waitUntil([&] { return count(State::Reconnecting) == outages; }));
        ASSERT_TRUE(reaches(State::Ready)) << session->lastError().toStdString();
        EXPECT_EQ(session->robotName(), "robot2");
        // A larger sequence shows frames flow again after the reconnection.
        EXPECT_GT(session->snapshot().sequence, before);
        EXPECT_FALSE(session->snapshot().stale);
    }
    // No late Reconnecting may follow; Ready counts one more than the outages because of the first
    // open.
    test_support::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(count(State::Reconnecting), outages);
    EXPECT_EQ(count(State::Ready), outages + 1);
}

TEST_F(SessionTest, ReconnectsToASimulatorRestartedOnTheSamePort)
{
    openReady(1);
    // The port is kept so the new simulator can listen where the session was connected.
    const int port = sim->basePort();
    sim->stop();
    ASSERT_TRUE(reaches(State::Reconnecting));
    EXPECT_TRUE(session->snapshot().stale);
    // A few attempts fail while nothing listens.
    test_support::waitUntil([] { return false; }, 300ms);
    // robots(2) again, so index 1 exists and the session finds robot2 and its joints in the new
    // simulator.
    startSim(robots(2), port);
    ASSERT_TRUE(reaches(State::Ready)) << session->lastError().toStdString();
    EXPECT_EQ(session->robotName(), "robot2");
    // The restart, with its failed attempts, counts as a single outage.
    EXPECT_EQ(count(State::Reconnecting), 1);
    EXPECT_EQ(session->snapshot().joint_positions, sim->jointPositions(1));
}

TEST_F(SessionTest, FailsWhenNothingMoreCanBeTried)
{
    struct Case {
        const char *name;
        std::function<void(SessionTest &)> act;
        // Text the error must mention, such as the missing index or robot name.
        const char *error_part;
    };
    const Case cases[] = {
        {"bad address",
         [](SessionTest &t) { t.session->open(QString(), t.sim->basePort(), "admin", "admin", 0); }, ""},
        {"login refused",
         [](SessionTest &t) { t.session->open(t.host(), t.sim->basePort(), "admin", "wrong", 0); }, ""},
        {"no such robot index", [](SessionTest &t) { t.open(7); }, "7"},
        {"no robot of that name",
         [](SessionTest &t) {
             t.session->open(t.host(), t.sim->basePort(), "admin", "admin", QString("robot9"));
         },
         "robot9"},
        {"nothing answers within the attempts",
         [](SessionTest &t) {
             auto policy = t.session->reconnectPolicy();
             // Only two attempts against a stopped simulator, so the session gives up quickly.
             policy.max_attempts = 2;
             t.session->setReconnectPolicy(policy);
             const int port = t.sim->basePort();
             t.sim->stop();
             t.session->open(t.host(), port, "admin", "admin", 0);
         },
         ""},
        {"robot gone after a restart",
         [](SessionTest &t) {
             t.openReady(1);
             const int port = t.sim->basePort();
             t.sim->stop();
             ASSERT_TRUE(t.reaches(State::Reconnecting));
             // The restarted simulator has only robot index 0, so robot2 is gone and the
             // reconnection must fail naming it.
             t.startSim(robots(1), port);
         },
         "robot2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh simulator and session, replacing the pair the fixture's
        // SetUp already made.
        SetUp();
        c.act(*this);
        EXPECT_TRUE(reaches(State::Failed));
        EXPECT_FALSE(session->lastError().isEmpty());
        EXPECT_TRUE(session->lastError().contains(c.error_part)) << session->lastError().toStdString();
        // Failed stays: nothing more is tried.
        test_support::waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(session->state(), State::Failed);
        EXPECT_EQ(count(State::Failed), 1);
        TearDown();
        // Cleared so count(State::Failed) sees only the next case's transitions.
        states.clear();
    }
    // Leaves a pair for the framework's own TearDown to destroy.
    SetUp();
}

TEST_F(SessionTest, SignalsReachAReceiverOnAnotherThreadQueued)
{
    // The argument types travel queued only when they are registered with Qt's meta-type system.
    QThread thread;
    QObject receiver;
    // The receiver lives on the other thread, so the queued lambdas run there; the counters are
    // atomic for that reason.
    receiver.moveToThread(&thread);
    thread.start();
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};
    QObject::connect(
        session.get(), &RobotSession::stateChanged, &receiver,
        [&](RobotSession::ConnectionState state) { ready += state == State::Ready ? 1 : 0; },
        Qt::QueuedConnection);
    openReady();
    // Connected after Ready, so finished too must cross threads as a queued CommandResult.
    QObject::connect(
        session->powerOff(), &RobotCommand::finished, &receiver,
        [&](const CommandResult &result) { finished += result.outcome == CommandOutcome::Done ? 1 : 0; },
        Qt::QueuedConnection);
    EXPECT_TRUE(test_support::waitUntil([&] { return ready == 1 && finished == 1; }));
    // The thread is stopped and joined before thread and receiver go out of scope.
    thread.quit();
    thread.wait();
}

}  // namespace
}  // namespace session_test
