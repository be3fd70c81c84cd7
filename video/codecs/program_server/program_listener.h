#pragma once
// The program listener and its connections on Boost.Asio, on one I/O thread
// shared by the process. Every state change and send completion is handed to
// the owner's dispatch queue. A connection keeps one ordered send queue:
// messages go out whole and in the order given; a queue that grows past its
// bound fails the connection instead of growing without end.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/result.h"

namespace video {

class ProgramConnection {
public:
    enum class State { ready, waiting, failed, cancelled };
    using StateHandler = std::function<void(State, std::error_code)>;
    using SendCompletion = std::function<void(std::optional<std::error_code>)>;
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    static constexpr std::size_t kMaxQueuedBytes = 64u << 20;

    virtual ~ProgramConnection() = default;
    virtual void start(platform::dispatch::DispatchQueue queue, StateHandler handler) = 0;
    virtual void send(Bytes bytes, SendCompletion completion) = 0;
    virtual void cancel() = 0;
    virtual std::string remoteEndpoint() const = 0;
    virtual bool isLoopbackPeer() const = 0;
    virtual std::size_t queuedBytes() const = 0;
};

class ProgramListener {
public:
    enum class State { ready, failed, cancelled };
    using StateHandler = std::function<void(State, std::error_code)>;
    using ConnectionHandler = std::function<void(std::shared_ptr<ProgramConnection>)>;

    // Binds 127.0.0.1:port with address reuse and listens; the error when it
    // cannot.
    static platform::Result<std::shared_ptr<ProgramListener>, std::error_code> create(std::uint16_t port);

    virtual ~ProgramListener() = default;
    virtual void start(platform::dispatch::DispatchQueue queue, StateHandler stateHandler,
                       ConnectionHandler connectionHandler) = 0;
    virtual void cancel() = 0;
    virtual std::uint16_t port() const = 0;
};

// Whether a port can be bound: an IPv4 socket with SO_REUSEADDR bound to the
// wildcard address and closed again.
bool probePortBindable(std::uint16_t port);

// Whether an address text names this machine: "localhost", 127/8, ::1, or
// an IPv4-mapped loopback address.
bool isLoopbackAddress(const std::string& host);

}  // namespace video
