// The fieldbus table fills: readiness wait, exits, failures and the single-entry updates.

#include <algorithm>
#include <thread>

#include "address_table.h"
#include "robot_proxy_p.h"
#include "sim_fixture.h"

namespace proxy_test
{
namespace
{

// Log lines the tests wait for or count. The first two are written when a fill completes; the
// third is written once for each update that is rejected as out of range.
constexpr char kPnReady[] = "The PN address table data is ready!";
constexpr char kEipReady[] = "The EIP address table data is ready!";
constexpr char kUpdateIgnored[] = "address table update ignored";

using temla::korvu_sdk::detail::kEipRowLengths;
using temla::korvu_sdk::detail::kPnMaxSlotBytes;
using temla::korvu_sdk::detail::kPnMaxSlots;

TEST(AddressTables, SingleEntryUpdates)
{
    RobotProxy proxy;
    // Slot 2 becomes row 1, and index 5 grows that row to 6 bytes. The value 300 is kept as 44
    // (300 - 256), and row 0 appears empty.
    proxy.pnValueChanged({"2", "x", "5", "300"});
    auto pn = proxy.getPnAddressData();
    ASSERT_EQ(pn.size(), 2u);
    EXPECT_TRUE(pn[0].empty());
    EXPECT_EQ(pn[1], (std::vector<uint8_t>{0, 0, 0, 0, 0, 44}));
    // -1 is stored as 255 in row 0.
    proxy.pnValueChanged({"1", "x", "0", "-1"});
    EXPECT_EQ(proxy.getPnAddressData()[0], (std::vector<uint8_t>{255}));

    // Ignored: too few arguments, slot below 1, negative index.
    proxy.pnValueChanged({"1", "x", "0"});
    proxy.pnValueChanged({"0", "x", "0", "1"});
    proxy.pnValueChanged({"3", "x", "-1", "1"});
    // None of the three ignored calls adds a row. A non-numeric slot, by contrast, throws
    // std::invalid_argument.
    EXPECT_EQ(proxy.getPnAddressData().size(), 2u);
    EXPECT_THROW(proxy.pnValueChanged({"a", "x", "0", "1"}), std::invalid_argument);

    // EtherNet/IP rows are numbered from 0, unlike PROFINET slots. {"1","0","7"} puts 7 at row 1,
    // index 0, and row 0 appears empty.
    proxy.eipValueChanged({"1", "0", "7"});
    auto eip = proxy.getEipAddressData();
    ASSERT_EQ(eip.size(), 2u);
    EXPECT_TRUE(eip[0].empty());
    EXPECT_EQ(eip[1], (std::vector<uint8_t>{7}));
    proxy.eipValueChanged({"-1", "0", "7"});
    proxy.eipValueChanged({"0", "-1", "7"});
    proxy.eipValueChanged({"0", "1"});
    // A negative row, a negative index or a missing value leaves row 0 empty. An index too large
    // for int throws std::out_of_range instead.
    EXPECT_TRUE(proxy.getEipAddressData()[0].empty());
    EXPECT_THROW(proxy.eipValueChanged({"0", "99999999999", "1"}), std::out_of_range);
}

// A changed entry may grow its table up to the largest one the fieldbus can have, never beyond; an
// entry beyond it changes nothing and is reported with one warning line.
TEST(AddressTables, UpdatesStayInsideTheLargestTable)
{
    struct Case {
        bool pn;
        int row;  // slot - 1 or transfer type
        int index;
        bool stored;
    };
    // The cases cover each edge. The last slot or row at its last index is stored, while one past
    // the end in either dimension is rejected. EtherNet/IP has the two rows given by
    // kEipRowLengths, so row 2 is always rejected.
    const Case cases[] = {
        {true, kPnMaxSlots - 1, kPnMaxSlotBytes - 1, true},
        {true, 0, kPnMaxSlotBytes, false},
        {true, kPnMaxSlots, 0, false},
        {false, 0, kEipRowLengths[0] - 1, true},
        {false, 0, kEipRowLengths[0], false},
        {false, 1, kEipRowLengths[1] - 1, true},
        {false, 1, kEipRowLengths[1], false},
        {false, 2, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.pn ? "PROFINET" : "EtherNet/IP") << " row " << c.row << " index " << c.index);
        // A fresh proxy and a cleared log for each case, so the table sizes and the warning count
        // reflect only this one call.
        LogCapture::clear();
        RobotProxy proxy;
        // PROFINET slots are numbered from 1, so row r is sent as r + 1. EtherNet/IP rows are sent
        // as they are.
        const std::string row = std::to_string(c.pn ? c.row + 1 : c.row);
        const std::string index = std::to_string(c.index);
        if (c.pn) {
            proxy.pnValueChanged({row, "0", index, "7"});
        } else {
            proxy.eipValueChanged({row, index, "7"});
        }
        const auto table = c.pn ? proxy.getPnAddressData() : proxy.getEipAddressData();
        if (c.stored) {
            // A stored entry grows the table to exactly row + 1 rows and the last row to index + 1
            // entries. For example, the last PROFINET slot at its last byte gives kPnMaxSlots
            // rows, the last holding kPnMaxSlotBytes entries.
            ASSERT_EQ(table.size(), static_cast<std::size_t>(c.row + 1));
            ASSERT_EQ(table.back().size(), static_cast<std::size_t>(c.index + 1));
            EXPECT_EQ(table.back().back(), 7);
        } else {
            EXPECT_TRUE(table.empty());
        }
        EXPECT_EQ(LogCapture::countContaining(kUpdateIgnored), c.stored ? 0 : 1);
    }
}

// Tests start logged in with no robot selected. A 1 ms readiness poll keeps the polling cases
// short.
class FillTest : public SimFixture
{
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        connectAndLogin();
        temla::korvu_sdk::detail::ProxyAccess::setPnReadyPollInterval(*proxy, std::chrono::milliseconds(1));
    }

    void send(std::vector<RobotMsg> batch)
    {
        auto parser = batchOf(std::move(batch));
        proxy->robotMessageCallback(parser);
    }
};

// The fieldbus reports connected but its slots never ready. Selecting the robot starts a fill that
// polls until it gives up.
TEST_F(FillTest, PnReadinessTimesOutAfter101PollsAndKeepsTheTable)
{
    proxy->pnValueChanged({"1", "x", "0", "9"});
    sim->setRegister("__internal.pn_server.connected", 1);
    sim->setRegister("__internal.pn_server.slots_ready", 0);
    sim->resetCallCounts();
    ASSERT_EQ(proxy->selectRobot(0), 0);
    ASSERT_TRUE(waitUntil([] { return LogCapture::contains("pn_server ready timeout!"); }));
    // 101 readiness reads and the selection's EtherNet/IP status read.
    EXPECT_EQ(sim->callCount("RegisterControl.getInt32"), 102);
    // The timed-out fill leaves the entry written before it, {{9}}, in place.
    EXPECT_EQ(proxy->getPnAddressData(), (RobotProxy::AddressTable{{9}}));
    EXPECT_FALSE(LogCapture::contains(kPnReady));
}

// initPNCacheData exits early in two logged cases: the fieldbus is not connected, or no robot is
// selected.
TEST_F(FillTest, PnFillExits)
{
    proxy->initPNCacheData();
    EXPECT_TRUE(LogCapture::contains("Exit the ready pn address table: pn_server disconnected!"));

    // Logged in but no robot selected: hasLogined() is false.
    send({message(31, 3, "robot1", {"true"})});
    ASSERT_TRUE(
        waitUntil([] { return LogCapture::contains("Exit the ready pn address table: login out!"); }));
    EXPECT_TRUE(LogCapture::contains("pn_server connected changed: true"));

    // The fieldbus goes down while the fill waits for the slots.
    LogCapture::clear();
    // A 20 ms poll leaves time to send the disconnect while the fill is still polling.
    temla::korvu_sdk::detail::ProxyAccess::setPnReadyPollInterval(*proxy, std::chrono::milliseconds(20));
    sim->setRegister("__internal.pn_server.slots_ready", 0);
    sim->setRegister("__internal.pn_server.connected", 1);
    ASSERT_EQ(proxy->selectRobot(0), 0);
    ASSERT_TRUE(waitUntil([] { return LogCapture::contains("pn_server connected: true"); }));
    sim->resetCallCounts();
    // The fill runs on its own thread, so this thread can send code 31 "false" once the fill has
    // made three register reads.
    std::thread fill([&] { proxy->initPNCacheData(); });
    EXPECT_TRUE(sim->waitForCallCount("RegisterControl.getInt32", 3, std::chrono::seconds(5)));
    send({message(31, 3, "robot1", {"false"})});
    fill.join();
    EXPECT_TRUE(LogCapture::contains("Exit the ready pn address table: pn_server disconnected!"));
    EXPECT_FALSE(LogCapture::contains("pn_server ready timeout!"));
}

// Any non-zero code 51 status, here 2, is enough to run the fill once a robot is selected. Before
// that, each attempt exits with its own log line.
TEST_F(FillTest, EipFillExitsAndRunsForAnyNonZeroStatus)
{
    proxy->initEIPCacheData();
    EXPECT_TRUE(LogCapture::contains("Exit the ready eip address table: pn_server disconnected!"));
    send({message(51, 3, "robot1", {"2"})});
    proxy->initEIPCacheData();
    EXPECT_TRUE(LogCapture::contains("Exit the ready eip address table: login out!"));
    ASSERT_EQ(proxy->selectRobot(0), 0);
    send({message(51, 3, "robot1", {"2"})});
    proxy->initEIPCacheData();
    EXPECT_TRUE(LogCapture::contains(kEipReady));
    const auto table = proxy->getEipAddressData();
    ASSERT_EQ(table.size(), 2u);
    // The filled table has two rows of 310 and 216 entries, matching the simulator.
    EXPECT_EQ(table[0].size(), 310u);
    EXPECT_EQ(table[1].size(), 216u);
    EXPECT_EQ(table, sim->eipTables());
}

// A register read failing during a fill logs a warning starting with "initEIPCacheData " and
// leaves the earlier table in place.
TEST_F(FillTest, FailedFillKeepsThePreviousTable)
{
    ASSERT_EQ(proxy->selectRobot(0), 0);
    send({message(51, 3, "robot1", {"1"})});
    ASSERT_TRUE(waitUntil([] { return LogCapture::contains(kEipReady); }));
    const auto before = proxy->getEipAddressData();
    LogCapture::clear();
    sim->failMethod("RegisterControl.getInt32", 1234, "register bank offline");
    proxy->initEIPCacheData();
    EXPECT_EQ(proxy->getEipAddressData(), before);
    EXPECT_FALSE(LogCapture::contains(kEipReady));
    bool warned = false;
    for (const auto &line : LogCapture::snapshot()) {
        warned = warned || (line.type == QtWarningMsg && line.text.rfind("initEIPCacheData ", 0) == 0);
    }
    EXPECT_TRUE(warned);
}

// Every register read is held for 30 ms. While the fill reads, readers still get the entry written
// before it, {{77}}; once the faults clear, the table becomes the simulator's.
TEST_F(FillTest, ReadersGetThePreviousTableWhileAFillReads)
{
    ASSERT_EQ(proxy->selectRobot(0), 0);
    proxy->eipValueChanged({"0", "0", "77"});
    proxy->getRpcClient()->setRequestTimeout(5000);
    sim->stallMethod("RegisterControl.getInt32", std::chrono::milliseconds(30));
    send({message(51, 3, "robot1", {"1"})});
    ASSERT_TRUE(sim->waitForCallCount("RegisterControl.getInt32", 3, std::chrono::seconds(5)));
    EXPECT_EQ(proxy->getEipAddressData(), (RobotProxy::AddressTable{{77}}));
    sim->clearMethodFaults();
    ASSERT_TRUE(waitUntil([] { return LogCapture::contains(kEipReady); }, std::chrono::seconds(60)));
    EXPECT_EQ(proxy->getEipAddressData(), sim->eipTables());
}

// The controller's slot count and slot sizes are read no further than the largest table.
TEST_F(FillTest, PnFillReadsNoMoreThanTheLargestTable)
{
    sim->setRegister("__internal.pn_server.connected", 1);
    sim->setRegister("__internal.pn_server.slot_number", kPnMaxSlots + 1);
    sim->setRegister("__internal.pn_server.slot1_index_number", kPnMaxSlotBytes + 1);
    ASSERT_EQ(proxy->selectRobot(0), 0);
    ASSERT_TRUE(waitUntil([] { return LogCapture::contains(kPnReady); }, std::chrono::seconds(60)));

    const auto table = proxy->getPnAddressData();
    const auto sim_rows = sim->pnSlots();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kPnMaxSlots));
    ASSERT_EQ(table[0].size(), static_cast<std::size_t>(kPnMaxSlotBytes));
    EXPECT_TRUE(std::equal(sim_rows[0].begin(), sim_rows[0].end(), table[0].begin()));
    EXPECT_EQ(table[1], sim_rows[1]);
    EXPECT_TRUE(table.back().empty());
    // One warning is expected for the slot count and one for the first slot's size.
    EXPECT_EQ(LogCapture::countContaining("lies beyond 256 slots of 1440 entries"), 2);
}

// However often the controller reports a fieldbus connected, one fill of its table reads at a time
// and one more follows; the requests in between merge into that one.
TEST_F(FillTest, ConnectedMessagesRunOneFillAtATimeAndOneMore)
{
    // One case per fieldbus: its message code, its "connected" argument and the ready line its
    // fill logs.
    struct Case {
        int code;
        const char *connected;
        const char *ready;
    };
    ASSERT_EQ(proxy->selectRobot(0), 0);
    for (const Case &c : {Case{31, "true", kPnReady}, Case{51, "1", kEipReady}}) {
        SCOPED_TRACE(c.code);
        LogCapture::clear();
        // Every register read is held a while, so that a second fill reading at once would show.
        sim->stallMethod("RegisterControl.getInt32", std::chrono::milliseconds(50));
        // Twenty connected messages at once. At most one register read may be held at a time.
        // After the faults clear, exactly two ready lines appear: the running fill and one merged
        // follow-up. One more message then gives a third.
        send(std::vector<RobotMsg>(20, message(c.code, 3, "robot1", {c.connected})));
        ASSERT_TRUE(sim->waitFor([&] { return sim->heldAnswers() >= 1; }, std::chrono::seconds(20)));
        EXPECT_FALSE(sim->waitFor([&] { return sim->heldAnswers() > 1; }, std::chrono::milliseconds(500)));
        sim->clearMethodFaults();
        ASSERT_TRUE(waitUntil([&] { return LogCapture::count(c.ready) == 2; }, std::chrono::seconds(60)));
        send({message(c.code, 3, "robot1", {c.connected})});
        ASSERT_TRUE(waitUntil([&] { return LogCapture::count(c.ready) == 3; }, std::chrono::seconds(60)));
    }
    // After both fieldbuses ran, each table equals the simulator's.
    EXPECT_EQ(proxy->getPnAddressData(), sim->pnSlots());
    EXPECT_EQ(proxy->getEipAddressData(), sim->eipTables());
}

}  // namespace
}  // namespace proxy_test
