#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "korvu_wire/codec.h"

// A bare server for wire-fault tests: one connection at a time, blocking I/O on its own thread.
// Each request goes to the handler, which replies (or not) through the server.
class FakeServer
{
public:
    using Json = temla::korvu_wire::Json;
    using Handler = std::function<void(FakeServer &, const temla::korvu_wire::Envelope &)>;

    explicit FakeServer(temla::korvu_wire::Encoding encoding);
    ~FakeServer();

    int port() const { return listening_port; }
    // Default: login and logout answer true, everything else gets no answer.
    void setHandler(Handler new_handler);
    // The clients' liveness pings are answered `true` (and not recorded) unless turned off, which
    // makes the server look like a stopped process.
    void setAnswerPings(bool answer) { answer_pings = answer; }

    void reply(int64_t id, Json result);
    void replyError(int64_t id, int code, const std::string &message);
    void send(const Json &message);
    void sendRaw(const std::string &bytes);
    void closeClient();

    bool waitForClients(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int clients() const;
    std::vector<std::string> methods() const;

private:
    void run();
    void serve(asio::ip::tcp::socket &socket);

    const temla::korvu_wire::Encoding encoding;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    int listening_port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> answer_pings{true};

    mutable std::mutex mutex;
    std::condition_variable changed;
    Handler handler;
    asio::ip::tcp::socket *client = nullptr;
    int accepted_clients = 0;
    std::vector<std::string> received_methods;
    std::mutex write_mutex;
};
