#pragma once
// The library's one error type and the three smaller error types it wraps.
// Texts and numeric codes are part of the wire contract with peers.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "transport/rez-adu/result.h"

namespace rez_adu::coding::varint {
// Refusal of a 64-bit integer above the largest wire integer.
struct BoundsExceeded {
    std::string text() const { return "value out of range"; }
    std::string debug() const { return "BoundsExceeded"; }
    bool operator==(const BoundsExceeded&) const = default;
};
}  // namespace rez_adu::coding::varint

namespace rez_adu::coding::encode {
enum class EncodeError : uint8_t { BoundsExceeded, TooLarge, Short, InvalidState, TooMany, Version };
const char* text(EncodeError e);
const char* debug(EncodeError e);
}  // namespace rez_adu::coding::encode

namespace rez_adu::coding::decode {

// The failed UTF-8 conversion of a byte string: the bytes and where it failed.
struct Utf8Error {
    std::vector<uint8_t> bytes;
    size_t validUpTo = 0;
    bool operator==(const Utf8Error&) const = default;
};

class DecodeError {
public:
    enum class Kind : uint8_t {
        Short, Long, InvalidString, InvalidMessage, InvalidSubscribeLocation, InvalidValue,
        TooMany, BoundsExceeded, ExpectedEnd, ExpectedData, Duplicate, Missing, Unsupported,
        TrailingBytes, Version
    };
    DecodeError(Kind k) : kind_(k) {}  // NOLINT: kinds convert implicitly
    static DecodeError invalidString(Utf8Error e);
    static DecodeError invalidMessage(uint64_t n);

    Kind kind() const { return kind_; }
    std::string text() const;
    std::string debug(bool hex = false) const;
    // The cause: only a failed UTF-8 conversion has one.
    const Utf8Error* source() const { return utf8_ ? &*utf8_ : nullptr; }
    uint64_t messageNumber() const { return number_; }
    bool operator==(const DecodeError&) const = default;
    bool operator==(Kind k) const { return kind_ == k; }

private:
    Kind kind_;
    uint64_t number_ = 0;
    std::optional<Utf8Error> utf8_;
};

}  // namespace rez_adu::coding::decode

namespace rez_adu::error {

using coding::decode::DecodeError;
using coding::encode::EncodeError;

class Error {
public:
    enum class Kind : uint8_t {
        Transport, Decode, Version, RequiredExtension, UnexpectedStream, BoundsExceeded,
        Duplicate, Cancel, Timeout, Old, App, NotFound, WrongSize, ProtocolViolation,
        Unauthorized, UnexpectedMessage, Unsupported, Encode, TooManyParameters, InvalidRole,
        UnknownAlpn, Dropped, Closed, CacheFull, Remote
    };

    Error(Kind k);  // NOLINT: payload-free kinds convert implicitly
    Error(DecodeError e);  // NOLINT
    Error(EncodeError e);  // NOLINT
    Error(coding::varint::BoundsExceeded);  // NOLINT
    static Error transport(std::string text);
    static Error app(uint16_t code);
    static Error unknownAlpn(std::string alpn);
    static Error remote(uint32_t code);

    Kind kind() const { return kind_; }
    std::string text() const;
    std::string debug() const;
    uint32_t wire_code() const;
    const coding::decode::Utf8Error* source() const;

    const DecodeError* decodeError() const { return std::get_if<DecodeError>(&payload_); }
    std::optional<EncodeError> encodeError() const;
    const std::string* payloadText() const { return std::get_if<std::string>(&payload_); }
    uint32_t payloadCode() const;

    bool operator==(const Error&) const = default;
    bool operator==(Kind k) const { return kind_ == k; }

private:
    Kind kind_;
    std::variant<std::monostate, std::string, DecodeError, EncodeError, uint16_t, uint32_t> payload_;
};

// Turns a failure of the QUIC, WebTransport or WebSocket layer into an Error:
// a stream reset or stop carrying the peer's code becomes Remote, anything
// else Transport with the layer's own text.
struct TransportFailure {
    std::string text;
    std::optional<uint64_t> streamCode;  // present for a peer's reset/stop
};
Error netErrorFromTransport(const TransportFailure& failure);
// For a stream whose own error type is Error: always Transport with its text.
Error netErrorFromDisplay(const Error& e);

}  // namespace rez_adu::error

namespace rez_adu {
using error::Error;
template <class T>
using Res = Result<T, Error>;
using Status = Result<void, Error>;
}  // namespace rez_adu
