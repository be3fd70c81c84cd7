#pragma once
// A small WebSocket client for the engine's local links. Every socket runs on
// the layer's own I/O thread; what happens to it (opened, a message, a send
// done, a failure) is handed to the delivery queue the owner chose, in the
// order it happened. Messages above the size cap fail the socket (close 1009)
// rather than growing a buffer without bound. Boost stays out of this header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::websocket {

struct Endpoint {
    std::string host = "127.0.0.1";  // an IP address or a name to resolve
    std::uint16_t port = 0;
    std::string path = "/";
};

struct Options {
    // Connecting and the opening handshake together.
    std::chrono::milliseconds openTimeout{60000};
    // Longest wait for the peer's answer to our close frame.
    std::chrono::milliseconds closeTimeout{2000};
    std::size_t maxMessageBytes = 8u * 1024u * 1024u;
};

enum class ErrorKind {
    connectionRefused,  // nothing listens on the port (ECONNREFUSED)
    timedOut,           // connect or handshake took longer than openTimeout
    closed,             // the peer or we closed the socket
    cancelled,          // closed by us before it opened
    tooLarge,           // a message above maxMessageBytes
    protocol,           // the peer broke the WebSocket protocol (e.g. text not UTF-8)
    other,
};

struct Error {
    ErrorKind kind = ErrorKind::other;
    std::string message;
};

struct Message {
    bool binary = false;
    std::string data;
};

// Each handler runs on the delivery queue. After onFailure nothing more is
// delivered for that socket.
struct Handlers {
    std::function<void()> onOpen;
    std::function<void(Message)> onMessage;
    std::function<void(Error)> onFailure;
};

class Client {
public:
    Client(Endpoint endpoint, Options options, Handlers handlers, dispatch::DispatchQueue delivery);
    // Closes with 1001 (going away) when still open; never blocks on the peer.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Connects and, once open, reads until the socket fails or is closed.
    void start();
    // Sends one text frame. `done` (optional) gets none on success.
    void sendText(std::string text, std::function<void(std::optional<Error>)> done = {});
    // Sends one binary frame.
    void sendBinary(std::string bytes, std::function<void(std::optional<Error>)> done = {});
    // Starts the closing handshake with the code; a socket still connecting is
    // abandoned. The read then ends with a failure of kind closed or cancelled.
    void close(std::uint16_t code = 1000);

private:
    class Impl;
    std::shared_ptr<Impl> impl_;
};

// Human-readable text of an error kind ("connection refused", ...).
const char* describe(ErrorKind kind);

}  // namespace platform::websocket
