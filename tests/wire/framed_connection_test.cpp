// A framed connection delivers each frame whole and in order, however the peer's bytes are cut into
// writes: many frames in one read, a header split across reads, bodies larger than one read, empty
// frames. It closes on an over-long announced frame and on a budget exceeded, with their reasons.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <asio.hpp>

#include "korvu_wire/framed_connection.h"

namespace
{

namespace wire = temla::korvu_wire;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;

// What the connection under test handed over: the payloads and, once, the reason it closed.
class Received
{
public:
    void frame(const std::string &payload)
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.push_back(payload);
        changed.notify_all();
    }
    void closed(const std::string &reason)
    {
        std::lock_guard<std::mutex> lock(mutex);
        close_reason = reason;
        changed.notify_all();
    }
    bool waitForFrames(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kWait, [&] { return frames.size() >= count || close_reason; });
    }
    std::optional<std::string> waitForClose()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, kWait, [&] { return close_reason.has_value(); });
        return close_reason;
    }
    std::vector<std::string> payloads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> frames;
    std::optional<std::string> close_reason;
};

// A FramedConnection on one end of a loopback TCP pair, fed by a blocking socket on the other.
class Loopback
{
public:
    explicit Loopback(std::size_t max_frame = wire::kMaxFrameSize,
                      std::shared_ptr<wire::InputBudget> budget = {})
    {
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
        peer.connect(acceptor.local_endpoint());
        asio::ip::tcp::socket accepted(io);
        acceptor.accept(accepted);
        connection =
            std::make_shared<wire::FramedConnection>(std::move(accepted), max_frame, std::move(budget));
        connection->start([this](std::string &payload) { received.frame(payload); },
                          [this](const std::string &reason, bool) { received.closed(reason); });
        runner = std::thread([this] { io.run(); });
    }
    Loopback(const Loopback &) = delete;
    Loopback &operator=(const Loopback &) = delete;
    ~Loopback()
    {
        connection->close();
        work.reset();
        runner.join();
    }

    void send(const std::string &bytes) { asio::write(peer, asio::buffer(bytes)); }
    void closeSending() { peer.shutdown(asio::ip::tcp::socket::shutdown_send); }

    Received received;

private:
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    asio::ip::tcp::socket peer{io};
    std::shared_ptr<wire::FramedConnection> connection;
    std::thread runner;
};

std::string framed(const std::string &payload)
{
    return wire::encodeFrameHeader(payload.size()) + payload;
}

TEST(FramedConnection, DeliversEveryFrameWholeAndInOrderHoweverTheBytesAreCut)
{
    Loopback loopback;
    std::mt19937 random(20261213);
    // Sizes around the edges that matter: empty, a header's length, one read's worth and more.
    const std::vector<std::size_t> sizes{0,         1, 3, 4, 5, 100, 16 * 1024 - 4, 16 * 1024, 16 * 1024 + 1,
                                         70 * 1024, 0, 7};
    std::vector<std::string> payloads;
    std::string stream;
    for (int round = 0; round < 40; ++round) {
        const std::size_t size = sizes[random() % sizes.size()];
        std::string payload(size, '\0');
        for (auto &byte : payload) {
            byte = static_cast<char>(random());
        }
        payloads.push_back(payload);
        stream += framed(payload);
    }
    // Writes of random lengths, from single bytes to many frames at once, with pauses so that the
    // connection sees the cuts.
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t length =
            std::min<std::size_t>(stream.size() - at, 1 + random() % (random() % 2 ? 7 : 40000));
        loopback.send(stream.substr(at, length));
        at += length;
        if (random() % 4 == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ASSERT_TRUE(loopback.received.waitForFrames(payloads.size()));
    EXPECT_EQ(loopback.received.payloads(), payloads);
}

TEST(FramedConnection, ClosesWithItsReason)
{
    struct Case {
        const char *name;
        std::size_t budget;  // 0: none
        std::string bytes;
        bool peer_closes;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"announced frame over the limit", 0, wire::encodeFrameHeader(1025), false,
         "frame of 1025 bytes exceeds the limit"},
        {"closed between frames", 0, framed("abc") + std::string("\0\0", 2), true, "closed by peer"},
        {"closed inside a frame", 0, wire::encodeFrameHeader(10) + "abc", true,
         "closed by peer inside a frame"},
        {"budget exceeded", 100, wire::encodeFrameHeader(1000) + std::string(200, 'x'), false,
         "incoming frames of all connections exceed the input budget"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto budget = c.budget ? std::make_shared<wire::InputBudget>(c.budget) : nullptr;
        Loopback loopback(1024, budget);
        loopback.send(c.bytes);
        if (c.peer_closes) {
            loopback.closeSending();
        }
        EXPECT_EQ(loopback.received.waitForClose(), c.reason);
        if (budget) {
            EXPECT_EQ(budget->used(), 0U) << "what the connection held is given back";
        }
    }
}

}  // namespace
