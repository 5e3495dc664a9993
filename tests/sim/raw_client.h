// A client speaking the simulator's framed protocol directly, for tests of the servers.
#pragma once

#include <gtest/gtest.h>

#include <asio.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"

namespace temla::korvu_sim::testing_support
{

using korvu_wire::Encoding;
using korvu_wire::Json;

// A blocking client with a receive timeout, so that a silent server fails the test instead of hanging it.
class RawClient
{
public:
    RawClient(int port, Encoding message_encoding) : socket(io), encoding(message_encoding)
    {
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        timeval tv{5, 0};
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    void sendRaw(const std::string &bytes) { asio::write(socket, asio::buffer(bytes)); }
    void sendFrame(const std::string &payload)
    {
        sendRaw(korvu_wire::encodeFrameHeader(payload.size()) + payload);
    }
    void send(const Json &message) { sendFrame(korvu_wire::serialize(message, encoding)); }

    // The next message, or nullopt when the server closed the connection.
    std::optional<Json> receive()
    {
        unsigned char header[4];
        std::error_code &ec = last_error;
        ec.clear();
        asio::read(socket, asio::buffer(header), ec);
        if (ec) {
            return std::nullopt;
        }
        size_t size =
            (size_t{header[0]} << 24) | (size_t{header[1]} << 16) | (size_t{header[2]} << 8) | header[3];
        std::string payload(size, '\0');
        asio::read(socket, asio::buffer(payload), ec);
        Json message;
        if (ec || !korvu_wire::deserialize(payload, encoding, message)) {
            return std::nullopt;
        }
        return message;
    }

    // Sends a request and returns its answer, skipping notifications on the way.
    Json call(const std::string &method, Json params)
    {
        send(korvu_wire::makeRequest(++last_id, method, std::move(params)));
        while (auto message = receive()) {
            if (message->contains("id")) {
                return *message;
            }
        }
        ADD_FAILURE() << "connection closed while waiting for " << method;
        return Json();
    }

    bool login(const std::string &user = "admin", const std::string &password = "admin")
    {
        return call(korvu_wire::kLogin, Json::array({user, password})).contains("result");
    }

    // Whether the server closes the connection (before the receive time-out; nothing else comes).
    bool closedByServer()
    {
        return !receive().has_value() &&
               (last_error == asio::error::eof || last_error == asio::error::connection_reset);
    }

private:
    asio::io_context io;
    asio::ip::tcp::socket socket;
    Encoding encoding;
    int64_t last_id = 0;
    std::error_code last_error;
};

}  // namespace temla::korvu_sim::testing_support
