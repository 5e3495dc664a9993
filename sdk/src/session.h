#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "handlers.h"
#include "korvu_sdk/input_parser.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"

namespace temla
{
namespace korvu_sdk
{
namespace detail
{

using korvu_wire::Json;

// One connection of a client, from connect to disconnect or loss. Owns an I/O thread (socket,
// framing, decoding) and a delivery thread (subscribers, callbacks, the event handler). Both
// threads hold the session alive, so a session ended from one of its own threads stays valid
// until that thread returns.
class Session : public std::enable_shared_from_this<Session>
{
public:
    // Runs on the I/O thread for every notification; hands work to the delivery thread through
    // deliver(). Throwing korvu_wire::WireError marks the message as ill-typed.
    using NotificationHandler = std::function<void(Session &, const std::string &method, Json &params)>;
    // Runs on the I/O thread for a result, before the waiting request is woken.
    using ResultHook = std::function<void(const Json &result)>;

    // What a client adds to a session: the notification handler, work to do on the delivery
    // thread when the connection is lost (before event 1), and per-connection state.
    struct Hooks {
        // Runs on the I/O thread first for every payload; true when it took the message, so that
        // it skips the general path (decoding into a tree). It must not throw.
        std::function<bool(Session &, const std::string &payload)> on_payload;
        NotificationHandler on_notification;
        // Runs on the delivery thread for each frame queued by deliverFrame(); it may move the frame
        // away (to keep its storage for a later frame), otherwise the frame is dropped after it.
        std::function<void(Session &, int channel, std::unique_ptr<InputParser> &frame)> on_frame;
        std::function<void()> on_lost;
        std::shared_ptr<void> state;
    };

    Session(std::string name, korvu_wire::Encoding encoding, std::shared_ptr<Handlers> handlers, Hooks hooks);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Connects and has the server answer one request, both within connect_timeout_ms, and starts the
    // threads. kConnectOk or a kConnect* code. A server silent for liveness_timeout_ms (0: no limit)
    // is taken as lost; see kPingIntervalMs.
    int open(const std::string &ip, int port, int liveness_timeout_ms, int connect_timeout_ms);
    // Deliberate end: no event. Joins both threads unless called on one of them.
    void shutdown();

    bool isOpen() const { return is_open.load(); }
    bool isLoggedIn() const { return is_open.load() && logged_in.load(); }
    void setLoggedIn(bool now_logged_in) { logged_in = now_logged_in; }

    // Sends a request and waits for its result. Raises KorvuException: kNotConnected, kTooLarge
    // (nothing sent, the connection stays), kTimeout, kConnectionLost, kProtocol, or the server's
    // error code and message.
    Json request(const std::string &method, Json params, int timeout_ms, ResultHook hook = {});

    // Queues a task for the delivery thread. Blocks the I/O thread while the queue is full, so that
    // a slow subscriber slows the stream down instead of losing frames or memory.
    void deliver(std::function<void()> task);
    // Queues a frame for hooks.on_frame, as deliver() does a task but without allocating: the queue's
    // slots are made once, with the session. I/O thread only.
    void deliverFrame(int channel, std::unique_ptr<InputParser> frame);
    // Closes the connection as broken: logs the reason and raises event 1.
    void fail(const std::string &reason);

    const std::shared_ptr<Handlers> &handlers() const { return shared_handlers; }
    const std::shared_ptr<void> &state() const { return hooks.state; }

private:
    struct Pending {
        std::promise<korvu_wire::Envelope> promise;
        ResultHook hook;
    };

    // One slot of the delivery queue: a frame (frame set) or a task.
    struct Delivery {
        int channel = 0;
        std::unique_ptr<InputParser> frame;
        std::function<void()> task;
    };

    // Waits while the queue is full and returns the free slot to fill, or null when stopping;
    // the caller holds lock, fills the slot and calls queued().
    Delivery *freeSlot(std::unique_lock<std::mutex> &lock, std::size_t limit);
    void queued(std::unique_lock<std::mutex> &lock);
    void runDelivery(Delivery &delivery);

    bool confirmServer(std::chrono::steady_clock::time_point deadline, std::string &why);
    void runDelivery();
    void startLiveness(int timeout_ms);
    void checkLiveness(int timeout_ms);
    void sendPing();
    void onMessage(std::string &payload);
    void onClosed(const std::string &reason, bool local);
    void failPending(int code, const std::string &message);
    void deliverLost();
    void stopAll();
    void threadDone();
    void reap(std::thread &thread);

    const std::string name;
    const korvu_wire::Encoding encoding;
    const std::shared_ptr<Handlers> shared_handlers;
    const Hooks hooks;

    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::shared_ptr<korvu_wire::FramedConnection> connection;
    std::thread io_thread;
    std::thread delivery_thread;
    std::thread::id io_thread_id;
    std::thread::id delivery_thread_id;

    // Liveness, on the I/O thread only: when the server last sent a message, when we last pinged.
    std::optional<asio::steady_timer> liveness_timer;
    std::chrono::steady_clock::time_point last_heard;
    std::chrono::steady_clock::time_point last_ping;

    std::atomic<bool> is_open{false};
    std::atomic<bool> logged_in{false};
    std::atomic<bool> deliberate{false};
    std::atomic<bool> shut{false};
    std::mutex thread_mutex;
    std::condition_variable threads_done;
    int running_threads = 0;

    std::mutex pending_mutex;
    std::map<int64_t, std::shared_ptr<Pending>> pending;
    int64_t next_id = 1;

    // A ring of slots made with the session: queue_count slots from queue_head wait or run.
    std::mutex queue_mutex;
    std::condition_variable queue_ready;
    std::condition_variable queue_space;
    std::vector<Delivery> queue;
    std::size_t queue_head = 0;
    std::size_t queue_count = 0;
    bool stopping = false;
};

}  // namespace detail
}  // namespace korvu_sdk
}  // namespace temla
