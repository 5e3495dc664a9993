// Application code in slots of the proxy's own signals: a slot that disconnects, or that destroys the
// proxy with delete or deleteLater, on the thread that emits and on another.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

using temla::korvu_sim::ServerKind;

using Slots = SimFixture;

// A deadlock cannot be recovered from inside the process: an operation that does not finish in time
// ends the test binary with a message. The operation runs on the calling thread.
void finishesWithin(std::chrono::seconds bound, const char *what, const std::function<void()> &operation)
{
    std::promise<void> done;
    std::thread watchdog([finished = done.get_future(), bound, what] {
        if (finished.wait_for(bound) != std::future_status::ready) {
            std::fprintf(stderr, "%s did not return within %lld s: deadlock\n", what,
                         static_cast<long long>(bound.count()));
            std::_Exit(EXIT_FAILURE);
        }
    });
    operation();
    done.set_value();
    watchdog.join();
}

// Deferred deletions run only in an event loop; the tests have none, so they are delivered here.
bool destroyedSoon(const QPointer<RobotProxy> &watched)
{
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    });
}

enum class Ending { Disconnect, Loss };

// disconnectFromServer() in a slot of `disconnected`, on the emitting thread (direct) and queued to
// the application's thread (as the monitor does): the report comes once per disconnection and the
// clients end up disconnected.
TEST_F(Slots, DisconnectingFromASlotOfDisconnectedReportsOnce)
{
    struct Case {
        const char *name;
        Ending ending;
        Qt::ConnectionType type;
    };
    const Case cases[] = {{"disconnect, direct", Ending::Disconnect, Qt::DirectConnection},
                          {"disconnect, queued", Ending::Disconnect, Qt::QueuedConnection},
                          {"loss, direct", Ending::Loss, Qt::DirectConnection},
                          {"loss, queued", Ending::Loss, Qt::QueuedConnection}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        connectAndLogin();
        ASSERT_EQ(proxy->selectRobot(0), 0);
        SignalRecorder recorder(proxy.get(), Qt::QueuedConnection);
        std::atomic<int> in_slot{0};
        QObject context;
        QObject::connect(
            proxy.get(), &RobotProxy::disconnected, &context,
            [&] {
                ++in_slot;
                proxy->disconnectFromServer();
            },
            c.type);
        if (c.ending == Ending::Disconnect) {
            proxy->disconnectFromServer();
        } else {
            sim->dropConnections(ServerKind::Rpc);
        }
        ASSERT_TRUE(waitUntil([&] { return in_slot == 1 && !proxy->getRtdeClient()->hasConnected(); }));
        waitUntil([] { return false; }, std::chrono::milliseconds(200));
        EXPECT_EQ(in_slot, 1);
        EXPECT_EQ(recorder.named("disconnected").size(), 1u);
        EXPECT_EQ(recorder.named("logined").size(), 1u);
        EXPECT_FALSE(proxy->hasConnected());
        EXPECT_FALSE(proxy->getScriptClient()->hasConnected());
        EXPECT_EQ(proxy->getRobotIndex(), -1);
    }
}

enum class Removal { Delete, DeleteLater };

void remove(RobotProxy *proxy, Removal removal)
{
    if (removal == Removal::Delete) {
        delete proxy;
    } else {
        proxy->deleteLater();
    }
}

const std::pair<const char *, Removal> kRemovals[] = {{"delete", Removal::Delete},
                                                      {"deleteLater", Removal::DeleteLater}};

// The report of disconnectFromServer() reaches a slot that destroys the proxy: the call returns
// without touching the destroyed proxy.
TEST_F(Slots, DestroyFromDisconnectedOfDisconnectFromServer)
{
    for (const auto &[name, removal] : kRemovals) {
        SCOPED_TRACE(name);
        startSim();
        connectAndLogin();
        ASSERT_EQ(proxy->selectRobot(0), 0);
        RobotProxy *raw = proxy.release();
        const QPointer<RobotProxy> watched(raw);
        QObject::connect(raw, &RobotProxy::disconnected, [raw, removal = removal] { remove(raw, removal); });
        int result = -1;
        finishesWithin(std::chrono::seconds(20), "disconnectFromServer",
                       [&] { result = raw->disconnectFromServer(); });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(destroyedSoon(watched));
        EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::All) == 0; },
                                 std::chrono::seconds(10)));
        sim->stop();
    }
}

// A lost connection is reported on an SDK thread; a slot there destroys the proxy.
TEST_F(Slots, DestroyFromDisconnectedOfALoss)
{
    for (const auto &[name, removal] : kRemovals) {
        SCOPED_TRACE(name);
        startSim();
        connectAndLogin();
        ASSERT_EQ(proxy->selectRobot(0), 0);
        RobotProxy *raw = proxy.release();
        const QPointer<RobotProxy> watched(raw);
        auto removed = std::make_shared<std::promise<void>>();
        auto removed_done = removed->get_future();
        QObject::connect(
            raw, &RobotProxy::disconnected, raw,
            [raw, removal = removal, removed] {
                remove(raw, removal);
                removed->set_value();
            },
            Qt::DirectConnection);
        sim->dropConnections(ServerKind::Rpc);
        finishesWithin(std::chrono::seconds(20), "the slot destroying the proxy on the SDK thread",
                       [&] { removed_done.wait(); });
        EXPECT_TRUE(destroyedSoon(watched));
        EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::All) == 0; },
                                 std::chrono::seconds(10)));
        sim->stop();
    }
}

// A slot of `connected` destroys the proxy: connect returns 0 all the same.
TEST_F(Slots, DestroyFromConnected)
{
    for (const auto &[name, removal] : kRemovals) {
        SCOPED_TRACE(name);
        startSim();
        RobotProxy *raw = proxy.release();
        const QPointer<RobotProxy> watched(raw);
        QObject::connect(raw, &RobotProxy::connected, [raw, removal = removal] { remove(raw, removal); });
        int result = -1;
        finishesWithin(std::chrono::seconds(20), "connect",
                       [&, port = sim->basePort()] { result = raw->connect(host(), port); });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(destroyedSoon(watched));
        EXPECT_TRUE(sim->waitFor([&] { return sim->connectionCount(ServerKind::All) == 0; },
                                 std::chrono::seconds(10)));
        sim->stop();
    }
}

}  // namespace
}  // namespace proxy_test
