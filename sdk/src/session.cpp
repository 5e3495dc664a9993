/*
 * Runs one client connection. open() starts an I/O thread running the asio context and a delivery
 * thread that drains a fixed ring of queued frames and tasks. It then connects within a deadline,
 * wraps the socket in a FramedConnection and confirms the server with a ping. Payloads reach
 * onMessage on the I/O thread: replies are matched by id in the pending map and handed to the
 * blocked request() through its promise, and notifications go to the client's hook, which queues
 * work with deliver(). A timer aborts a silent connection, onClosed() fails every waiting request
 * and may queue the loss event, and shutdown() stops both threads and joins them.
 */
#include "session.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "korvu_sdk/korvu_exception.h"
#include "korvu_wire/protocol.h"
#include "korvu_wire/values.h"

namespace temla
{
namespace korvu_sdk
{
namespace detail
{

using common_interface::KorvuException;
namespace error_code = common_interface::error_code;
using korvu_wire::Envelope;

namespace
{
// Frames and callbacks waiting for the delivery thread before the reader waits for it.
constexpr std::size_t kMaxQueuedTasks = 256;
// The queue's slots: those waiting, the one being delivered, and one for the loss event, which is
// queued whatever the queue holds.
constexpr std::size_t kQueueSlots = kMaxQueuedTasks + 2;

// Local failures travel to the waiting request like a server's error (the waiter raises it), which
// keeps exception objects from crossing threads.
Envelope errorEnvelope(int code, const std::string &message)
{
    Envelope envelope;
    envelope.kind = Envelope::Kind::Error;
    envelope.error_code = code;
    envelope.error_message = message;
    return envelope;
}
}  // namespace

Session::Session(std::string name, korvu_wire::Encoding encoding, std::shared_ptr<Handlers> handlers,
                 Hooks hooks)
    : name(std::move(name)),
      encoding(encoding),
      shared_handlers(std::move(handlers)),
      hooks(std::move(hooks)),
      queue(kQueueSlots)
{
}

// A thread cannot join itself. When the last reference drops on the I/O or delivery thread (both
// hold self), this destructor runs on that thread, so that thread is detached and the other
// joined.
Session::~Session()
{
    for (auto *thread : {&io_thread, &delivery_thread}) {
        if (!thread->joinable()) {
            continue;
        }
        if (thread->get_id() == std::this_thread::get_id()) {
            thread->detach();
        } else {
            thread->join();
        }
    }
}

int Session::open(const std::string &ip, int port, int liveness_timeout_ms, int connect_timeout_ms)
{
    // Bad input is refused before any thread starts, so nothing needs stopping on this path.
    if (port <= 0 || port > 65535 || ip.empty()) {
        return kConnectBadAddress;
    }
    // One deadline covers both the connect and the ping in confirmServer(). Example: with
    // connect_timeout_ms 3000 and a connect taking 1000 ms, the ping has about 2000 ms left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connect_timeout_ms);
    // The work guard keeps io.run() from returning while nothing is queued yet; stopAll() resets
    // it.
    work.emplace(io.get_executor());
    // Set before either thread starts, so each threadDone() decrements a count that shutdown()
    // waits on.
    running_threads = 2;
    auto self = shared_from_this();
    io_thread = std::thread([self] {
        for (;;) {
            // An exception escaping a handler ends run(); it is logged and run() is entered again,
            // so only a normal return leaves the loop.
            try {
                self->io.run();
                break;
            } catch (const std::exception &e) {
                KORVU_LOG(*self->shared_handlers, kLogError, self->name + " I/O thread: " + e.what());
            }
        }
        self->threadDone();
    });
    // Recorded so that request() can refuse the I/O thread and shutdown() can tell whether it runs
    // on one of these threads.
    io_thread_id = io_thread.get_id();
    delivery_thread = std::thread([self] {
        self->runDelivery();
        self->threadDone();
    });
    delivery_thread_id = delivery_thread.get_id();

    // Shared pointers keep these objects alive for handlers that may still run after open()
    // returns, such as a timer wait already queued when it was cancelled.
    auto socket = std::make_shared<asio::ip::tcp::socket>(io);
    auto resolver = std::make_shared<asio::ip::tcp::resolver>(io);
    auto timer = std::make_shared<asio::steady_timer>(io);
    auto done = std::make_shared<std::promise<asio::error_code>>();
    auto finished = std::make_shared<bool>(false);  // touched on the I/O thread only
    // Only the first completion counts, whether from the connect or the timer. A second set_value
    // would throw, and the flag also tells the timer handler that the socket is no longer its to
    // close.
    auto settle = [timer, resolver, done, finished](asio::error_code ec) {
        if (*finished) {
            return;
        }
        *finished = true;
        timer->cancel();
        resolver->cancel();
        done->set_value(ec);
    };
    // Everything touching the socket, timer and resolver is posted to the I/O thread, so finished
    // needs no lock.
    asio::post(io, [=, port_text = std::to_string(port)] {
        timer->expires_at(deadline);
        // The time-out may already be queued when the connect completes: cancelling the timer then no
        // longer stops this handler, which must not close the socket the caller now owns.
        timer->async_wait([socket, settle, finished](asio::error_code ec) {
            if (ec || *finished) {
                return;
            }
            asio::error_code ignored;
            socket->close(ignored);
            settle(asio::error::timed_out);
        });
        // A numeric address needs no resolver, whose asynchronous form starts a thread of its own.
        asio::error_code not_numeric;
        const auto address = asio::ip::make_address(ip, not_numeric);
        if (!not_numeric) {
            socket->async_connect({address, static_cast<unsigned short>(port)},
                                  [settle](asio::error_code connect_ec) { settle(connect_ec); });
            return;
        }
        // numeric_service takes the port as decimal text with no service-name lookup. The range
        // form of async_connect then tries the resolved endpoints in turn.
        resolver->async_resolve(
            ip, port_text, asio::ip::tcp::resolver::numeric_service,
            [socket, settle](asio::error_code ec, asio::ip::tcp::resolver::results_type results) {
                if (ec) {
                    settle(ec);
                    return;
                }
                asio::async_connect(*socket, results,
                                    [settle](asio::error_code connect_ec, const asio::ip::tcp::endpoint &) {
                                        settle(connect_ec);
                                    });
            });
    });
    // Blocks the caller until settle() runs, which the timer forces by the deadline at the latest.
    const auto ec = done->get_future().get();
    if (ec) {
        KORVU_LOG(*shared_handlers, kLogWarning,
                  name + " connect to " + ip + ":" + std::to_string(port) + " failed: " + ec.message());
        // Both threads were started before the connect, so shutdown() stops and joins them here.
        shutdown();
        return kConnectFailed;
    }
    connection = std::make_shared<korvu_wire::FramedConnection>(std::move(*socket));
    is_open = true;
    // The connection's callbacks hold only a weak pointer, so the connection does not keep the
    // session alive.
    std::weak_ptr<Session> weak = self;
    connection->start(
        [weak](std::string &payload) {
            if (auto session = weak.lock()) {
                session->onMessage(payload);
            }
        },
        [weak](const std::string &reason, bool local) {
            if (auto session = weak.lock()) {
                session->onClosed(reason, local);
            }
        });
    if (liveness_timeout_ms > 0) {
        // Posted because the liveness timer and timestamps are touched on the I/O thread only.
        asio::post(io, [weak, liveness_timeout_ms] {
            if (auto session = weak.lock()) {
                session->startLiveness(liveness_timeout_ms);
            }
        });
    }
    std::string silence;
    if (!confirmServer(deadline, silence)) {
        KORVU_LOG(*shared_handlers, kLogWarning,
                  name + " connect to " + ip + ":" + std::to_string(port) + " failed: " + silence);
        shutdown();
        return kConnectFailed;
    }
    KORVU_LOG(*shared_handlers, kLogInfo, name + " connected to " + ip + ":" + std::to_string(port));
    return kConnectOk;
}

// The kernel completes the handshake for a stopped server too: only an answer shows that the server
// runs. An error answer (a server that does not know `ping`) is an answer all the same.
bool Session::confirmServer(std::chrono::steady_clock::time_point deadline, std::string &why)
{
    // The remaining time is clamped to at least 1 ms. A deadline already passed leaves a negative
    // count, which would not be a usable wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    try {
        request(korvu_wire::kPing, Json::array(),
                static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1)));
    } catch (const KorvuException &e) {
        // These codes mean no answer arrived. Any other code came back from the server and so
        // proves that it runs.
        switch (e.code()) {
            case error_code::kNotConnected:
            case error_code::kTimeout:
            case error_code::kConnectionLost:
            case error_code::kProtocol:
                why = std::string("no answer: ") + e.what();
                return false;
            default:
                break;
        }
    }
    return true;
}

void Session::startLiveness(int timeout_ms)
{
    // Both timestamps start now, so time before liveness began does not count as silence.
    last_heard = std::chrono::steady_clock::now();
    last_ping = last_heard;
    liveness_timer.emplace(io);
    checkLiveness(timeout_ms);
}

// A stopped or hung server keeps its socket open, so silence is the only sign of it. Any message
// counts as a sign of life; an idle connection is pinged to draw one.
void Session::checkLiveness(int timeout_ms)
{
    // Once the connection is closed, the check stops rescheduling itself, which ends the loop.
    if (!is_open) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto timeout = std::chrono::milliseconds(timeout_ms);
    // The ping interval scales with the given timeout in the ratio of kPingIntervalMs to
    // kLivenessTimeoutMs.
    const auto ping_interval = timeout * kPingIntervalMs / kLivenessTimeoutMs;
    if (now - last_heard >= timeout) {
        const std::string reason = "no message from the server for " + std::to_string(timeout_ms) + " ms";
        KORVU_LOG(*shared_handlers, kLogError, name + " " + reason + ", closing the connection");
        connection->abort(reason);
        return;
    }
    // Pings only when the server has been quiet for an interval and no ping went out within the
    // last interval, so at most one ping is sent per interval.
    if (now - last_heard >= ping_interval && now - last_ping >= ping_interval) {
        sendPing();
        last_ping = now;
    }
    // Checks four times per ping interval and at least every millisecond: a 4000 ms interval is
    // checked every 1000 ms.
    liveness_timer->expires_after(std::max(ping_interval / 4, std::chrono::milliseconds(1)));
    // The weak pointer lets a pending wait outlive the session without keeping it alive. A
    // cancelled or failed wait ends the loop.
    std::weak_ptr<Session> weak = shared_from_this();
    liveness_timer->async_wait([weak, timeout_ms](asio::error_code ec) {
        auto session = weak.lock();
        if (!ec && session) {
            session->checkLiveness(timeout_ms);
        }
    });
}

// The answer (a result, or an error from a server that does not know the method) matches a
// pending entry nobody waits for and is dropped; only its arrival matters.
void Session::sendPing()
{
    // The id comes from the same counter as request(), so a ping reply can never wake a real
    // request's waiter.
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        id = next_id++;
        pending.emplace(id, std::make_shared<Pending>());
    }
    connection->send(
        korvu_wire::serialize(korvu_wire::makeRequest(id, korvu_wire::kPing, Json::array()), encoding));
}

void Session::stopAll()
{
    // Set first so that the close below reaches onClosed() as deliberate and raises no loss event.
    deliberate = true;
    {
        // stopping is set under queue_mutex and both conditions are woken. The delivery thread
        // then returns, and a producer blocked in freeSlot() gives up.
        std::lock_guard<std::mutex> lock(queue_mutex);
        stopping = true;
    }
    queue_ready.notify_all();
    queue_space.notify_all();
    {
        // Cleared under pending_mutex because request() checks it under the same lock as it adds
        // its entry. No entry can therefore arrive after failPending() has emptied the map.
        std::lock_guard<std::mutex> lock(pending_mutex);
        is_open = false;
    }
    logged_in = false;
    failPending(error_code::kConnectionLost, name + " connection closed");
    if (connection) {
        connection->close();
    }
    // With the guard gone, run() may return when idle; the posted stop ends it even while timers
    // still wait.
    work.reset();
    asio::post(io, [this] { io.stop(); });
}

void Session::shutdown()
{
    // exchange makes stopAll() run once, however many callers reach shutdown().
    if (!shut.exchange(true)) {
        stopAll();
    }
    const auto me = std::this_thread::get_id();
    // On one of the session's own threads, that thread is still counted, so the wait ends at one
    // running thread instead of zero; reap() then skips it.
    const int own = (me == io_thread_id || me == delivery_thread_id) ? 1 : 0;
    {
        std::unique_lock<std::mutex> lock(thread_mutex);
        threads_done.wait(lock, [&] { return running_threads <= own; });
    }
    reap(io_thread);
    reap(delivery_thread);
}

void Session::threadDone()
{
    std::lock_guard<std::mutex> lock(thread_mutex);
    --running_threads;
    threads_done.notify_all();
}

void Session::reap(std::thread &thread)
{
    // The thread object is moved out under the lock so that two callers cannot both join it. The
    // join happens after the lock is released, since the finishing thread needs thread_mutex in
    // threadDone().
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(thread_mutex);
        if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) {
            return;
        }
        finished = std::move(thread);
    }
    finished.join();
}

void Session::runDelivery()
{
    for (;;) {
        Delivery *next = nullptr;
        {
            std::unique_lock<std::mutex> lock(queue_mutex);
            // stopping is tested before the count, so items still waiting at shutdown are dropped,
            // not delivered.
            queue_ready.wait(lock, [this] { return stopping || queue_count > 0; });
            if (stopping) {
                return;
            }
            next = &queue[queue_head];
        }
        // The slot stays taken while it runs: the I/O thread fills only slots past queue_count.
        runDelivery(*next);
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            // The slot is freed only after its run, so producers never overwrite a slot that is in
            // use.
            queue_head = (queue_head + 1) % queue.size();
            --queue_count;
        }
        queue_space.notify_one();
    }
}

void Session::runDelivery(Delivery &delivery)
{
    try {
        if (delivery.frame) {
            // on_frame may move the frame out, leaving it null.
            if (hooks.on_frame) {
                hooks.on_frame(*this, delivery.channel, delivery.frame);
            }
        } else if (delivery.task) {
            delivery.task();
        }
    } catch (const std::exception &e) {
        KORVU_LOG(*shared_handlers, kLogError, name + " callback threw: " + e.what());
    } catch (...) {
        KORVU_LOG(*shared_handlers, kLogError, name + " callback threw");
    }
    // Both members are cleared so the slot is empty for reuse, and whatever the task captured is
    // released now rather than when the slot is next filled.
    delivery.frame.reset();
    delivery.task = nullptr;
}

Session::Delivery *Session::freeSlot(std::unique_lock<std::mutex> &lock, std::size_t limit)
{
    // Example: with 258 slots, queue_head 250 and queue_count 10, the free slot is (250 + 10) %
    // 258 = 2.
    queue_space.wait(lock, [this, limit] { return stopping || queue_count < limit; });
    if (stopping) {
        return nullptr;
    }
    return &queue[(queue_head + queue_count) % queue.size()];
}

void Session::queued(std::unique_lock<std::mutex> &lock)
{
    ++queue_count;
    // The lock is released before notifying, so the woken delivery thread does not block on it at
    // once.
    lock.unlock();
    queue_ready.notify_one();
}

void Session::deliver(std::function<void()> task)
{
    std::unique_lock<std::mutex> lock(queue_mutex);
    // The limit is 257 of the 258 slots, which keeps the last slot free for deliverLost().
    if (auto *slot = freeSlot(lock, kMaxQueuedTasks + 1)) {
        slot->task = std::move(task);
        queued(lock);
    }
}

void Session::deliverFrame(int channel, std::unique_ptr<InputParser> frame)
{
    std::unique_lock<std::mutex> lock(queue_mutex);
    if (auto *slot = freeSlot(lock, kMaxQueuedTasks + 1)) {
        slot->channel = channel;
        slot->frame = std::move(frame);
        queued(lock);
    }
}

void Session::deliverLost()
{
    std::unique_lock<std::mutex> lock(queue_mutex);
    // The limit is all 258 slots, so the loss task is still queued when 257 tasks fill the queue.
    if (auto *slot = freeSlot(lock, kQueueSlots)) {
        // The hook and the handlers are copied into the task, so it needs nothing else from the
        // session when it runs. on_lost runs before the event.
        slot->task = [on_lost = hooks.on_lost, event_sink = shared_handlers] {
            if (on_lost) {
                on_lost();
            }
            event_sink->event(kEventConnectionLost);
        };
        queued(lock);
    }
}

void Session::fail(const std::string &reason)
{
    KORVU_LOG(*shared_handlers, kLogError, name + " protocol error, closing the connection: " + reason);
    if (connection) {
        connection->abort(reason);
    }
}

Json Session::request(const std::string &method, Json params, int timeout_ms, ResultHook hook)
{
    // Replies are read on the I/O thread, so a request blocking that thread could never be
    // answered.
    if (std::this_thread::get_id() == io_thread_id) {
        throw KorvuException(error_code::kProtocol, "request issued on the " + name + " I/O thread");
    }
    int64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        if (!is_open) {
            throw KorvuException(error_code::kNotConnected, name + " client is not connected");
        }
        id = next_id++;
    }
    std::string payload =
        korvu_wire::serialize(korvu_wire::makeRequest(id, method, std::move(params)), encoding);
    // Sent, it would close the connection; refused here, the connection stays.
    if (payload.size() > korvu_wire::kMaxFrameSize) {
        throw KorvuException(error_code::kTooLarge, method + ": request of " +
                                                        std::to_string(payload.size()) +
                                                        " bytes exceeds the frame limit; not sent");
    }
    auto waiter = std::make_shared<Pending>();
    waiter->hook = std::move(hook);
    auto result = waiter->promise.get_future();
    {
        // Checked again in the same critical section as the insertion. A close between the two
        // checks would otherwise leave an entry that failPending() had already passed over.
        std::lock_guard<std::mutex> lock(pending_mutex);
        if (!is_open) {
            throw KorvuException(error_code::kNotConnected, name + " client is not connected");
        }
        pending.emplace(id, waiter);
    }
    connection->send(std::move(payload));
    // erase returning 1 means no reply took the entry. Returning 0 means a reply or failPending()
    // removed it and set the promise between the wait and the lock, so get() below returns at
    // once.
    if (result.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
        std::lock_guard<std::mutex> lock(pending_mutex);
        if (pending.erase(id) == 1) {
            throw KorvuException(error_code::kTimeout,
                                 method + ": no reply within " + std::to_string(timeout_ms) + " ms");
        }
    }
    const Envelope envelope = result.get();
    // Local failures arrive the same way through errorEnvelope, so they too are raised on the
    // caller's thread. Error data, when present, is passed as its JSON text.
    if (envelope.kind == Envelope::Kind::Error) {
        throw KorvuException(envelope.error_code, envelope.error_message,
                             envelope.error_data.is_null() ? std::string() : envelope.error_data.dump());
    }
    return envelope.result;
}

void Session::onMessage(std::string &payload)
{
    // Any payload counts as a sign of life for checkLiveness().
    last_heard = std::chrono::steady_clock::now();
    if (hooks.on_payload && hooks.on_payload(*this, payload)) {
        // Waiting for the delivery thread is our own delay, not the server's silence.
        last_heard = std::chrono::steady_clock::now();
        return;
    }
    Json message;
    if (!korvu_wire::deserialize(payload, encoding, message)) {
        fail("unreadable message of " + std::to_string(payload.size()) + " bytes");
        return;
    }
    // The raw text is no longer needed once it has been decoded.
    payload.clear();
    Envelope envelope;
    std::string why;
    if (!korvu_wire::parseEnvelope(message, envelope, why)) {
        fail(why);
        return;
    }
    switch (envelope.kind) {
        // Requests from the server are logged and dropped.
        case Envelope::Kind::Request:
            KORVU_LOG(*shared_handlers, kLogWarning,
                      name + " ignored a request from the server: " + envelope.method);
            return;
        case Envelope::Kind::Notification:
            if (hooks.on_notification) {
                try {
                    hooks.on_notification(*this, envelope.method, envelope.params);
                } catch (const std::exception &e) {
                    // A handler that throws, such as one whose stringParams sees the wrong count,
                    // closes the connection as ill-typed.
                    fail("ill-typed " + envelope.method + ": " + e.what());
                }
                // Waiting for the delivery thread is our own delay, not the server's silence.
                last_heard = std::chrono::steady_clock::now();
            }
            return;
        case Envelope::Kind::Result:
        case Envelope::Kind::Error:
            break;
    }
    // An answer without an id cannot be matched to a waiter, so it is only logged.
    if (!envelope.has_id) {
        KORVU_LOG(*shared_handlers, kLogWarning,
                  name + " server error without id: " + envelope.error_message);
        return;
    }
    std::shared_ptr<Pending> waiter;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        const auto it = pending.find(envelope.id);
        // No entry here means the request timed out and erased it, or the connection had already
        // failed it.
        if (it == pending.end()) {
            KORVU_LOG(*shared_handlers, kLogDebug, name + " reply to a request no longer waited for");
            return;
        }
        // The entry is taken out under the lock and its promise is set outside it, so waking the
        // waiter never holds pending_mutex.
        waiter = std::move(it->second);
        pending.erase(it);
    }
    // The hook runs before the waiter wakes. If it throws, the waiter gets a kProtocol error and
    // the connection is failed, and the return keeps the promise from being set twice.
    if (envelope.kind == Envelope::Kind::Result && waiter->hook) {
        try {
            waiter->hook(envelope.result);
        } catch (const std::exception &e) {
            waiter->promise.set_value(
                errorEnvelope(error_code::kProtocol, std::string("ill-typed result: ") + e.what()));
            fail(std::string("ill-typed result: ") + e.what());
            return;
        }
    }
    waiter->promise.set_value(std::move(envelope));
}

void Session::failPending(int code, const std::string &message)
{
    // Swapping empties the map under the lock, and the promises are set outside it. Each waiter
    // wakes with the given code; ping entries, which nobody waits on, are just released.
    std::map<int64_t, std::shared_ptr<Pending>> failed;
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        failed.swap(pending);
    }
    for (auto &entry : failed) {
        entry.second->promise.set_value(errorEnvelope(code, message));
    }
}

void Session::onClosed(const std::string &reason, bool local)
{
    {
        std::lock_guard<std::mutex> lock(pending_mutex);
        // Cleared first so that no new request can register while the waiting ones are being
        // failed.
        is_open = false;
    }
    logged_in = false;
    failPending(error_code::kConnectionLost, name + " connection lost: " + reason);
    // A close flagged local, or one made through shutdown(), raises no loss event. Only an
    // unexpected loss is logged and queued for the delivery thread.
    if (local || deliberate) {
        return;
    }
    KORVU_LOG(*shared_handlers, kLogWarning, name + " connection lost: " + reason);
    deliverLost();
}

}  // namespace detail
}  // namespace korvu_sdk
}  // namespace temla
