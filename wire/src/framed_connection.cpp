#include "korvu_wire/framed_connection.h"

#include <algorithm>

namespace temla
{
namespace korvu_wire
{
namespace
{
// Bodies are read in pieces so that memory grows with the bytes actually received, not with the
// length a peer announces.
constexpr std::size_t kReadChunk = 64u * 1024u;
// A frame body's buffer is kept for the next frame up to this capacity; a larger one, which only a
// rare large frame needs, is given back so that an idle connection does not hold it.
constexpr std::size_t kKeptBodyCapacity = kReadChunk;
}  // namespace

std::string encodeFrameHeader(std::size_t payload_size)
{
    const auto size = static_cast<uint32_t>(payload_size);
    return std::string{static_cast<char>((size >> 24) & 0xff), static_cast<char>((size >> 16) & 0xff),
                       static_cast<char>((size >> 8) & 0xff), static_cast<char>(size & 0xff)};
}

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
      strand(asio::make_strand(socket.get_executor())),
      max_frame_size(max_frame_size),
      max_incoming_frame(max_frame_size),
      budget(std::move(budget))
{
    asio::error_code ignored;
    remote = socket.remote_endpoint(ignored);
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
}

void FramedConnection::start(MessageHandler message_handler, CloseHandler close_handler)
{
    asio::dispatch(strand, [self = shared_from_this(), message_handler = std::move(message_handler),
                            close_handler = std::move(close_handler)]() mutable {
        self->on_message = std::move(message_handler);
        self->on_close = std::move(close_handler);
        if (self->open) {
            self->readHeader();
        }
    });
}

void FramedConnection::readHeader()
{
    asio::async_read(
        socket, asio::buffer(header),
        asio::bind_executor(strand, [self = shared_from_this()](asio::error_code ec, std::size_t) {
            if (ec) {
                self->finish(ec == asio::error::eof ? "closed by peer" : ec.message(), false);
                return;
            }
            const std::size_t size = (std::size_t{self->header[0]} << 24) |
                                     (std::size_t{self->header[1]} << 16) |
                                     (std::size_t{self->header[2]} << 8) | std::size_t{self->header[3]};
            if (size > std::min(self->max_incoming_frame.load(), self->max_frame_size)) {
                self->finish("frame of " + std::to_string(size) + " bytes exceeds the limit", false);
                return;
            }
            self->body.clear();
            self->readBody(size);
        }));
}

void FramedConnection::readBody(std::size_t remaining)
{
    if (!open) {
        return;
    }
    if (remaining == 0) {
        releaseBudget();
        if (on_message) {
            on_message(body);
        }
        if (body.capacity() > kKeptBodyCapacity) {
            std::string().swap(body);
        }
        if (open) {
            readHeader();
        }
        return;
    }
    chunk.resize(std::min(remaining, kReadChunk));
    if (budget) {
        if (!budget->take(chunk.size())) {
            finish("incoming frames of all connections exceed the input budget", false);
            return;
        }
        budgeted += chunk.size();
    }
    asio::async_read(
        socket, asio::buffer(chunk),
        asio::bind_executor(strand, [self = shared_from_this(), remaining](asio::error_code ec,
                                                                           std::size_t read) {
            if (ec) {
                self->finish(ec == asio::error::eof ? "closed by peer inside a frame" : ec.message(), false);
                return;
            }
            self->body.append(self->chunk, 0, read);
            self->readBody(remaining - read);
        }));
}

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
        self->queued_bytes += payload.size() + kFrameHeaderSize;
        if (self->queued_bytes > kMaxQueuedBytes) {
            self->finish("peer does not read; send queue full", false);
            return;
        }
        self->write_queue.push_back(encodeFrameHeader(payload.size()) + payload);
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

void FramedConnection::finish(const std::string &reason, bool local)
{
    if (!open.exchange(false)) {
        return;
    }
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    std::string().swap(body);
    std::string().swap(chunk);
    releaseBudget();
    auto close_handler = std::move(on_close);
    if (close_handler) {
        close_handler(reason, local);
    }
}

}  // namespace korvu_wire
}  // namespace temla
