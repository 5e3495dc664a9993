/*
 * Runs a scripted JSON-RPC peer over loopback TCP for SDK tests. One background thread accepts
 * clients one at a time and reads length-prefixed frames. It answers pings itself and hands every
 * other message to a replaceable handler, which replies through reply or replyError. mutex guards
 * the client pointer, handler, counters and method list, and changed lets tests wait for
 * connections. write_mutex orders writes against closing the socket.
 */
#include "fake_server.h"

#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"

namespace wire = temla::korvu_wire;

// Port 0 lets the system pick a free port, read back into listening_port. The default handler
// answers login and logout with true and leaves other methods unanswered. The thread starts last
// so run sees every member initialized.
FakeServer::FakeServer(wire::Encoding encoding)
    : encoding(encoding), acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
{
    listening_port = acceptor.local_endpoint().port();
    handler = [](FakeServer &server, const wire::Envelope &request) {
        if (request.method == "login" || request.method == "logout") {
            server.reply(request.id, true);
        }
    };
    thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer()
{
    // Shutting down the current client makes the blocked read in serve fail. The throwaway
    // connection below wakes accept, so run sees stopping, returns, and join completes.
    stopping = true;
    closeClient();
    // A blocking accept does not wake when the acceptor is closed from another thread; a last
    // connection does.
    asio::io_context waker_io;
    asio::ip::tcp::socket waker(waker_io);
    asio::error_code ignored;
    waker.connect(acceptor.local_endpoint(), ignored);
    thread.join();
    acceptor.close(ignored);
}

void FakeServer::setHandler(Handler new_handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    handler = std::move(new_handler);
}

void FakeServer::run()
{
    while (!stopping) {
        asio::ip::tcp::socket socket(io);
        asio::error_code ec;
        acceptor.accept(socket, ec);
        if (ec || stopping) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // client points at this loop-local socket only while it is served. It is cleared
            // before the socket is closed and destroyed at the end of the iteration.
            client = &socket;
            ++accepted_clients;
        }
        changed.notify_all();
        serve(socket);
        {
            std::lock_guard<std::mutex> lock(mutex);
            client = nullptr;
        }
        // Holding write_mutex while closing waits for any sendRaw already writing to this socket.
        std::lock_guard<std::mutex> writing(write_mutex);
        socket.close(ec);
    }
}

void FakeServer::serve(asio::ip::tcp::socket &socket)
{
    for (;;) {
        unsigned char header[4];
        asio::error_code ec;
        asio::read(socket, asio::buffer(header), ec);
        if (ec) {
            return;
        }
        // The length is a four-byte big-endian prefix, so bytes 00 00 01 00 announce a 256-byte
        // payload.
        const std::size_t size = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                                 (std::size_t{header[2]} << 8) | header[3];
        std::string payload(size, '\0');
        asio::read(socket, asio::buffer(payload), ec);
        if (ec) {
            return;
        }
        Json message;
        wire::Envelope request;
        std::string why;
        // A read error, an undecodable frame or an invalid envelope ends this connection.
        if (!wire::deserialize(payload, encoding, message) || !wire::parseEnvelope(message, request, why)) {
            return;
        }
        // Pings are answered here, or ignored when answer_pings is false, and are never recorded
        // in received_methods.
        if (request.method == wire::kPing) {
            if (answer_pings) {
                reply(request.id, true);
            }
            continue;
        }
        Handler current_handler;
        {
            std::lock_guard<std::mutex> lock(mutex);
            received_methods.push_back(request.method);
            // The handler is copied under the lock and run after releasing it, because a handler
            // may call reply, which takes mutex again in sendRaw. A concurrent setHandler only
            // affects later requests.
            current_handler = handler;
        }
        changed.notify_all();
        current_handler(*this, request);
    }
}

void FakeServer::reply(int64_t id, Json result)
{
    send(wire::makeResult(id, std::move(result)));
}

void FakeServer::replyError(int64_t id, int code, const std::string &message)
{
    send(wire::makeError(id, code, message));
}

void FakeServer::send(const Json &message)
{
    const auto payload = wire::serialize(message, encoding);
    sendRaw(wire::encodeFrameHeader(payload.size()) + payload);
}

void FakeServer::sendRaw(const std::string &bytes)
{
    // Takes write_mutex before mutex, the same order as closeClient, and keeps it through the
    // write so run cannot close the socket mid-write. With no client connected the bytes are
    // dropped.
    std::lock_guard<std::mutex> writing(write_mutex);
    asio::ip::tcp::socket *receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        receiver = client;
    }
    if (receiver != nullptr) {
        asio::error_code ignored;
        asio::write(*receiver, asio::buffer(bytes), ignored);
    }
}

void FakeServer::closeClient()
{
    std::lock_guard<std::mutex> writing(write_mutex);
    std::lock_guard<std::mutex> lock(mutex);
    if (client != nullptr) {
        asio::error_code ignored;
        // Shutdown rather than close leaves the socket to run, which closes it after serve
        // returns.
        client->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    }
}

bool FakeServer::waitForClients(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Counts every connection ever accepted, not only open ones, and returns false if timeout
    // passes first.
    return changed.wait_for(lock, timeout, [&] { return accepted_clients >= count; });
}

int FakeServer::clients() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return accepted_clients;
}

std::vector<std::string> FakeServer::methods() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return received_methods;
}
