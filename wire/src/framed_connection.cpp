/*
 * Carries length-prefixed frames over a TCP socket, each a 4-byte big-endian size followed by that
 * many body bytes. All reads, writes and state changes of a FramedConnection run on one strand,
 * and every pending handler holds a shared_ptr to it, so the object outlives its last operation.
 * start installs the handlers and begins reading. readSome fills the inbox, takeFrames cuts it
 * into frames, and deliverBody hands each body to on_message, while send queues frames that
 * writeNext writes one at a time. An optional InputBudget, shared by shared_ptr, bounds body bytes
 * held but not yet delivered, and finish closes the socket once and reports why.
 */
#include "korvu_wire/framed_connection.h"

#include <algorithm>
#include <stdexcept>

namespace temla
{
namespace korvu_wire
{
namespace
{
// Bytes are read into a buffer of this size, as many as have arrived: one read takes all the small
// frames waiting, and a frame's body grows with the bytes actually received, never with the length a
// peer announces.
constexpr std::size_t kInboxSize = 16u * 1024u;
// A frame body's buffer is kept for the next frame up to this capacity; a larger one, which only a
// rare large frame needs, is given back so that an idle connection does not hold it.
constexpr std::size_t kKeptBodyCapacity = 64u * 1024u;
// The strand runs on the io_context itself, not through the socket's type-erased executor, which
// allocates a wrapper for every completion it dispatches.
asio::strand<asio::io_context::executor_type> ioContextExecutor(asio::ip::tcp::socket &socket)
{
    // The type-erased executor is kept while its target is used: target() points into it.
    const auto any_executor = socket.get_executor();
    const auto *executor = any_executor.target<asio::io_context::executor_type>();
    // Only a socket created on an io_context has this executor type, so any other socket makes
    // construction throw here.
    if (executor == nullptr) {
        throw std::invalid_argument("FramedConnection needs a socket of an io_context");
    }
    return asio::make_strand(*executor);
}

}  // namespace

// Example: 300 gives the bytes 0x00 0x00 0x01 0x2c. send checks the size against max_frame_size
// before calling this.
std::string encodeFrameHeader(std::size_t payload_size)
{
    const auto size = static_cast<uint32_t>(payload_size);
    return std::string{static_cast<char>((size >> 24) & 0xff), static_cast<char>((size >> 16) & 0xff),
                       static_cast<char>((size >> 8) & 0xff), static_cast<char>(size & 0xff)};
}

// Reserves bytes with a compare-and-swap loop. When the exchange fails it reloads taken and the
// test is redone against the current total, so concurrent takers cannot together pass limit.
// Writing the test as bytes > limit - taken avoids overflow while in_use stays at or below limit.
// Example: with limit 100 and 90 in use, take(20) fails and take(10) succeeds.
bool InputBudget::take(std::size_t bytes)
{
    std::size_t taken = in_use.load();
    do {
        if (bytes > limit - taken) {
            return false;
        }
    } while (!in_use.compare_exchange_weak(taken, taken + bytes));
    return true;
}

FramedConnection::FramedConnection(asio::ip::tcp::socket connected_socket, std::size_t max_frame_size,
                                   std::shared_ptr<InputBudget> budget)
    : socket(std::move(connected_socket)),
      strand(ioContextExecutor(socket)),
      max_frame_size(max_frame_size),
      max_incoming_frame(max_frame_size),
      budget(std::move(budget))
{
    // Errors are ignored so that construction never throws on a socket whose peer is already gone.
    // no_delay sends small frames at once instead of holding them to coalesce.
    asio::error_code ignored;
    remote = socket.remote_endpoint(ignored);
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
}

void FramedConnection::start(MessageHandler message_handler, CloseHandler close_handler)
{
    // Handlers are installed on the strand, so they never race with a completion. If the
    // connection already closed, no inbox is allocated and no read starts.
    asio::dispatch(strand, [self = shared_from_this(), message_handler = std::move(message_handler),
                            close_handler = std::move(close_handler)]() mutable {
        self->on_message = std::move(message_handler);
        self->on_close = std::move(close_handler);
        if (self->open) {
            self->inbox.resize(kInboxSize);
            self->readSome();
        }
    });
}

void FramedConnection::readSome()
{
    // Reads into the free tail of the inbox, after any bytes a previous pass left unparsed.
    socket.async_read_some(
        asio::buffer(inbox.data() + inbox_filled, inbox.size() - inbox_filled),
        asio::bind_executor(strand, [self = shared_from_this()](asio::error_code ec, std::size_t read) {
            // End of stream inside a frame is reported separately from a clean close between
            // frames. Every read error ends the connection with local false.
            if (ec) {
                self->finish(ec != asio::error::eof ? ec.message()
                             : self->in_body        ? "closed by peer inside a frame"
                                                    : "closed by peer",
                             false);
                return;
            }
            self->inbox_filled += read;
            // takeFrames returns false once the connection has closed, which ends the read loop.
            if (self->takeFrames()) {
                self->readSome();
            }
        }));
}

bool FramedConnection::takeFrames()
{
    // taken counts inbox bytes consumed in this pass. The loop alternates between reading a header
    // and copying body pieces until bytes run out or open turns false. A handler that closes or
    // aborts runs finish at once, because dispatch on the running strand executes inline.
    std::size_t taken = 0;
    while (open) {
        const std::size_t available = inbox_filled - taken;
        if (!in_body) {
            if (available < kFrameHeaderSize) {
                break;
            }
            const std::uint8_t *at = inbox.data() + taken;
            // Big-endian: the bytes 0x00 0x00 0x01 0x2c announce a 300-byte body.
            const std::size_t size = (std::size_t{at[0]} << 24) | (std::size_t{at[1]} << 16) |
                                     (std::size_t{at[2]} << 8) | std::size_t{at[3]};
            taken += kFrameHeaderSize;
            // max_incoming_frame can only narrow the limit set at construction, never raise it.
            if (size > std::min(max_incoming_frame.load(), max_frame_size)) {
                finish("frame of " + std::to_string(size) + " bytes exceeds the limit", false);
                return false;
            }
            // clear keeps the capacity left by the previous frame, which deliverBody has already
            // trimmed to at most kKeptBodyCapacity.
            body.clear();
            body_remaining = size;
            in_body = true;
            continue;
        }
        // Example: a 10-byte body with 6 bytes available copies 6 and leaves body_remaining at 4,
        // and the next pass breaks to wait for more. A zero-size frame passes with piece 0 and is
        // delivered empty at once.
        const std::size_t piece = std::min(body_remaining, available);
        if (piece == 0 && body_remaining != 0) {
            break;
        }
        // Each piece is charged to the shared budget before it is stored. budgeted keeps the
        // running total so that delivery or close can give it back.
        if (budget && piece != 0) {
            if (!budget->take(piece)) {
                finish("incoming frames of all connections exceed the input budget", false);
                return false;
            }
            budgeted += piece;
        }
        body.append(reinterpret_cast<const char *>(inbox.data() + taken), piece);
        taken += piece;
        body_remaining -= piece;
        if (body_remaining == 0) {
            in_body = false;
            deliverBody();
        }
    }
    if (!open) {
        return false;
    }
    // A body is always drained completely, so what remains is at most 3 bytes of a partial header.
    // Those bytes move to the front so the next read appends after them.
    std::copy(inbox.begin() + static_cast<std::ptrdiff_t>(taken),
              inbox.begin() + static_cast<std::ptrdiff_t>(inbox_filled), inbox.begin());
    inbox_filled -= taken;
    return true;
}

// The budget is released before the handler runs, so a delivered frame no longer counts against
// the shared limit.
void FramedConnection::deliverBody()
{
    releaseBudget();
    if (on_message) {
        on_message(body);
    }
    if (body.capacity() > kKeptBodyCapacity) {
        std::string().swap(body);
    }
}

// Runs on the strand, so any thread may send. A payload sent after close is dropped silently.
void FramedConnection::send(std::string payload)
{
    asio::dispatch(strand, [self = shared_from_this(), payload = std::move(payload)]() mutable {
        if (!self->open) {
            return;
        }
        if (payload.size() > self->max_frame_size) {
            self->finish("outgoing frame exceeds the limit", false);
            return;
        }
        // queued_bytes counts header plus payload of every frame not yet fully written, and
        // writeNext lowers it as each write completes. Crossing kMaxQueuedBytes closes the
        // connection instead of growing the queue.
        self->queued_bytes += payload.size() + kFrameHeaderSize;
        if (self->queued_bytes > kMaxQueuedBytes) {
            self->finish("peer does not read; send queue full", false);
            return;
        }
        self->write_queue.push_back(encodeFrameHeader(payload.size()) + payload);
        // Only a frame that lands in an empty queue starts a write; later frames wait for
        // writeNext's completion. This keeps at most one async_write pending, so frames never
        // interleave on the socket.
        if (self->write_queue.size() == 1) {
            self->writeNext();
        }
    });
}

void FramedConnection::writeNext()
{
    asio::async_write(
        socket, asio::buffer(write_queue.front()),
        asio::bind_executor(strand, [self = shared_from_this()](asio::error_code ec, std::size_t) {
            if (ec) {
                self->finish(ec.message(), false);
                return;
            }
            self->queued_bytes -= self->write_queue.front().size();
            self->write_queue.pop_front();
            if (!self->write_queue.empty()) {
                self->writeNext();
            }
        }));
}

// close reports local true. abort and every internal failure report local false.
void FramedConnection::close()
{
    asio::dispatch(strand, [self = shared_from_this()] { self->finish("closed", true); });
}

void FramedConnection::abort(const std::string &reason)
{
    asio::dispatch(strand, [self = shared_from_this(), reason] { self->finish(reason, false); });
}

void FramedConnection::releaseBudget()
{
    if (budget) {
        budget->give(budgeted);
    }
    budgeted = 0;
}

// open.exchange lets only the first caller through, however many paths reach finish. on_close is
// moved out before being called, so it runs at most once.
void FramedConnection::finish(const std::string &reason, bool local)
{
    if (!open.exchange(false)) {
        return;
    }
    asio::error_code ignored;
    // Closing cancels the pending read and write. Their handlers then get an error, call finish
    // again and return at once, because open is already false.
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    // The inbox stays until the connection is destroyed: a read still pending may write into it.
    std::string().swap(body);
    releaseBudget();
    auto close_handler = std::move(on_close);
    if (close_handler) {
        close_handler(reason, local);
    }
}

}  // namespace korvu_wire
}  // namespace temla
