#pragma once
// What the coding needs of the transport's streams and sessions (QUIC,
// WebTransport, the WebSocket multiplexer, the IETF adapter's virtual
// streams). Failures stay in the stream's own terms until the reader or
// writer turns them into an Error.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "transport/bytes/bytes.h"
#include "transport/rez-adu/error.h"
#include "transport/runtime/wake.h"

namespace rez_adu::coding {

using transport::bytes::SharedBytes;
template <class T = void>
using Task = transport::rt::Task<T>;

// A transport layer's failure, or an Error for streams whose own error type
// is Error (the IETF adapter's streams).
struct StreamError {
    std::variant<error::TransportFailure, Error> failure;
    Error toError() const {
        if (auto* t = std::get_if<error::TransportFailure>(&failure)) return error::netErrorFromTransport(*t);
        return error::netErrorFromDisplay(std::get<Error>(failure));
    }
};
template <class T>
using StreamResult = Result<T, StreamError>;

class RecvStream {
public:
    virtual ~RecvStream() = default;
    // Bytes placed at the front of `buf`, or nothing at the end of the stream.
    virtual Task<StreamResult<std::optional<size_t>>> read_into(std::span<uint8_t> buf) = 0;
    // One chunk of at most `max` bytes, or nothing at the end.
    virtual Task<StreamResult<std::optional<SharedBytes>>> read_chunk(size_t max) = 0;
    virtual void stop(uint32_t code) = 0;
};

class SendStream {
public:
    virtual ~SendStream() = default;
    // Takes some bytes from the front of `bytes` and reports how many.
    virtual Task<StreamResult<size_t>> write(const SharedBytes& bytes) = 0;
    virtual StreamResult<void> finish() = 0;
    virtual void reset(uint32_t code) = 0;
    virtual void set_priority(uint8_t priority) = 0;
    virtual Task<StreamResult<void>> closed() = 0;
};

struct BiStream {
    std::unique_ptr<SendStream> send;
    std::unique_ptr<RecvStream> recv;
};

class TransportSession {
public:
    virtual ~TransportSession() = default;
    virtual Task<StreamResult<BiStream>> open_bi() = 0;
    virtual Task<StreamResult<BiStream>> accept_bi() = 0;
    // Only the first close reaches the peer; later ones are ignored.
    virtual void close(uint32_t code, std::string_view reason) = 0;
};

}  // namespace rez_adu::coding
