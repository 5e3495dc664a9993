#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio.hpp>

#include "korvu_wire/codec.h"

namespace temla
{
namespace korvu_wire
{

/// Frame header: the payload length as 4 bytes, big-endian.
constexpr std::size_t kFrameHeaderSize = 4;
/// Bytes queued for sending beyond which the peer is taken as stuck and the connection closed.
constexpr std::size_t kMaxQueuedBytes = 64u * 1024u * 1024u;

/// The frame header announcing payload_size bytes.
std::string encodeFrameHeader(std::size_t payload_size);

/// Bytes of unfinished incoming frames that a group of connections (a server's) may hold together.
/// A connection that would go beyond it is closed; what it held is given back.
class InputBudget
{
public:
    /// A budget of limit bytes, none taken.
    explicit InputBudget(std::size_t limit) : limit(limit) {}
    /// Takes bytes; false, taking nothing, when that would exceed the limit.
    bool take(std::size_t bytes);
    /// Gives back bytes taken earlier.
    void give(std::size_t bytes) { in_use -= bytes; }
    /// Bytes taken now.
    std::size_t used() const { return in_use.load(); }

private:
    const std::size_t limit;
    std::atomic<std::size_t> in_use{0};
};

/// One TCP connection carrying length-prefixed frames. All socket work runs on a strand of the
/// socket's executor; send() and close() may be called from any thread. Handlers run on that strand.
class FramedConnection : public std::enable_shared_from_this<FramedConnection>
{
public:
    /// Receives the payload of each complete incoming frame. The handler may move the payload
    /// away; what it leaves is the buffer the next frame is read into, so a handler that only reads
    /// it costs no allocation per frame.
    using MessageHandler = std::function<void(std::string &payload)>;
    /// Called once when the connection ends; `local` is true when close() ended it.
    using CloseHandler = std::function<void(const std::string &reason, bool local)>;

    /// Takes over the connected socket, which must have been made with an io_context (else
    /// std::invalid_argument); a frame larger than max_frame_size closes the connection, and
    /// unfinished incoming frames count against budget when one is given.
    explicit FramedConnection(asio::ip::tcp::socket connected_socket,
                              std::size_t max_frame_size = kMaxFrameSize,
                              std::shared_ptr<InputBudget> budget = nullptr);
    /// Not copyable.
    FramedConnection(const FramedConnection &) = delete;
    /// Not copyable.
    FramedConnection &operator=(const FramedConnection &) = delete;

    /// Starts reading; call once.
    void start(MessageHandler message_handler, CloseHandler close_handler);
    /// Queues one payload. Dropped once the connection is closed.
    void send(std::string payload);
    /// Ends the connection; queued frames not yet written are dropped.
    void close();
    /// Ends the connection as if the peer had misbehaved (`local` false for the close handler).
    void abort(const std::string &reason);

    /// The largest incoming frame accepted from the next frame header on, at most the size given at
    /// construction; any thread. A server keeps it small until the peer has logged in.
    void setMaxIncomingFrame(std::size_t size) { max_incoming_frame = size; }

    /// Whether the connection has not ended yet.
    bool isOpen() const { return open.load(); }
    /// The peer's address and port.
    asio::ip::tcp::endpoint remoteEndpoint() const { return remote; }

private:
    void readSome();
    // Takes the complete frames and the start of a partial one out of the inbox; false once closed.
    bool takeFrames();
    void deliverBody();
    void writeNext();
    void finish(const std::string &reason, bool local);
    void releaseBudget();

    asio::ip::tcp::socket socket;
    asio::strand<asio::io_context::executor_type> strand;
    asio::ip::tcp::endpoint remote;
    const std::size_t max_frame_size;
    std::atomic<std::size_t> max_incoming_frame;
    const std::shared_ptr<InputBudget> budget;
    std::size_t budgeted = 0;  // bytes of body taken from budget
    std::atomic<bool> open{true};
    MessageHandler on_message;
    CloseHandler on_close;
    std::vector<std::uint8_t> inbox;  // bytes read, not yet taken into a frame
    std::size_t inbox_filled = 0;
    bool in_body = false;  // a header was taken, its body not complete yet
    std::size_t body_remaining = 0;
    std::string body;
    std::deque<std::string> write_queue;
    std::size_t queued_bytes = 0;
};

}  // namespace korvu_wire
}  // namespace temla
