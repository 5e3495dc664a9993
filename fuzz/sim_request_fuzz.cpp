// The simulator's request decoding, server side: the first byte picks the server (RPC, realtime,
// script), the rest goes to it as one frame's payload on a logged-in connection. A login request
// after each payload marks the point where the payload has been handled (the servers answer in
// order) and restores the login the payload may have undone. A connection the payload broke is
// opened again for the next input. A simulator that stops answering hangs the input, which
// libFuzzer's time-out (-timeout) reports with the input that caused it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <asio.hpp>

#include "korvu_sim/simulator.h"
#include "korvu_wire/codec.h"
#include "korvu_wire/framed_connection.h"
#include "korvu_wire/protocol.h"

namespace
{

namespace wire = temla::korvu_wire;
using temla::korvu_sim::Simulator;

// A realtime connection gathers channels; a fresh one every so many inputs keeps the frame rate low.
constexpr int kInputsPerConnection = 256;

// Blocking socket calls made again when a signal interrupts them: libFuzzer's time-out alarm
// fires every few seconds, and an interrupted call is no broken connection.
asio::error_code writeAll(asio::ip::tcp::socket &socket, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        asio::error_code ec;
        done += socket.write_some(asio::buffer(bytes.data() + done, bytes.size() - done), ec);
        if (ec && ec != asio::error::interrupted) {
            return ec;
        }
    }
    return {};
}

asio::error_code readExactly(asio::ip::tcp::socket &socket, void *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        asio::error_code ec;
        done += socket.read_some(asio::buffer(static_cast<char *>(data) + done, size - done), ec);
        if (ec && ec != asio::error::interrupted) {
            return ec;
        }
    }
    return {};
}

class Link
{
public:
    Link(asio::io_context &io, int port, wire::Encoding encoding) : io(io), port(port), encoding(encoding) {}

    // Sends the payload, then waits for the answer to a login behind it. A connection that broke
    // is opened again on the next call.
    void exchange(const std::string &payload)
    {
        if (!socket || ++uses > kInputsPerConnection) {
            reopen();
        }
        if (writeAll(*socket, wire::encodeFrameHeader(payload.size()) + payload) || !loginAnswered()) {
            socket.reset();
        }
    }

private:
    // A fresh connection the simulator does not log in is a finding.
    void reopen()
    {
        uses = 0;
        socket = std::make_unique<asio::ip::tcp::socket>(io);
        asio::error_code ec;
        do {
            socket->close(ec);
            socket->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        } while (ec == asio::error::interrupted);
        if (ec || !loginAnswered()) {
            std::abort();
        }
    }

    bool loginAnswered()
    {
        const int64_t id = --marker_id;  // negative: no fuzz payload is likely to use it
        const auto login = wire::serialize(
            wire::makeRequest(id, wire::kLogin, wire::Json::array({"admin", "admin"})), encoding);
        if (writeAll(*socket, wire::encodeFrameHeader(login.size()) + login)) {
            return false;
        }
        while (true) {
            std::array<unsigned char, wire::kFrameHeaderSize> header{};
            if (readExactly(*socket, header.data(), header.size())) {
                return false;
            }
            std::string body((std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                                 (std::size_t{header[2]} << 8) | header[3],
                             '\0');
            wire::Json message;
            if (readExactly(*socket, body.data(), body.size())) {
                return false;
            }
            if (wire::deserialize(body, encoding, message) && message.is_object() &&
                message.value("id", wire::Json()) == id) {
                return true;
            }
        }
    }

    asio::io_context &io;
    const int port;
    const wire::Encoding encoding;
    std::unique_ptr<asio::ip::tcp::socket> socket;
    int uses = 0;
    int64_t marker_id = 0;
};

struct Setup {
    Setup()
    {
        temla::korvu_sim::SimulatorOptions options;
        options.robot_count = 2;
        sim = std::make_unique<Simulator>(options);
        sim->start();
        links[0] = std::make_unique<Link>(io, sim->rpcPort(), wire::Encoding::Json);
        links[1] = std::make_unique<Link>(io, sim->realtimePort(), wire::Encoding::MsgPack);
        links[2] = std::make_unique<Link>(io, sim->scriptPort(), wire::Encoding::Json);
    }

    asio::io_context io;
    std::unique_ptr<Simulator> sim;
    std::array<std::unique_ptr<Link>, 3> links;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static Setup setup;
    if (size == 0) {
        return 0;
    }
    setup.links[data[0] % setup.links.size()]->exchange(
        std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    return 0;
}
