#include "transport/rez-adu/error.h"

#include <fmt/format.h>

namespace rez_adu::coding::encode {
namespace {
struct Row { const char* name; const char* text; };
constexpr Row kRows[] = {
    {"BoundsExceeded", "bounds exceeded"}, {"TooLarge", "too large"}, {"Short", "short buffer"},
    {"InvalidState", "invalid state"},     {"TooMany", "too many"},   {"Version", "unsupported version"},
};
}  // namespace
const char* text(EncodeError e) { return kRows[static_cast<int>(e)].text; }
const char* debug(EncodeError e) { return kRows[static_cast<int>(e)].name; }
}  // namespace rez_adu::coding::encode

namespace rez_adu::coding::decode {
namespace {
struct Row { const char* name; const char* text; };
constexpr Row kRows[] = {
    {"Short", "short buffer"},
    {"Long", "long buffer"},
    {"InvalidString", "invalid string"},
    {"InvalidMessage", "invalid message: "},
    {"InvalidSubscribeLocation", "invalid subscribe location"},
    {"InvalidValue", "invalid value"},
    {"TooMany", "too many"},
    {"BoundsExceeded", "bounds exceeded"},
    {"ExpectedEnd", "expected end"},
    {"ExpectedData", "expected data"},
    {"Duplicate", "duplicate"},
    {"Missing", "missing"},
    {"Unsupported", "unsupported"},
    {"TrailingBytes", "trailing bytes"},
    {"Version", "unsupported version"},
};
}  // namespace

DecodeError DecodeError::invalidString(Utf8Error e) {
    DecodeError d(Kind::InvalidString);
    d.utf8_ = std::move(e);
    return d;
}

DecodeError DecodeError::invalidMessage(uint64_t n) {
    DecodeError d(Kind::InvalidMessage);
    d.number_ = n;
    return d;
}

std::string DecodeError::text() const {
    const Row& r = kRows[static_cast<int>(kind_)];
    if (kind_ == Kind::InvalidMessage) return fmt::format("{}{}", r.text, number_);
    return r.text;
}

std::string DecodeError::debug(bool hex) const {
    const Row& r = kRows[static_cast<int>(kind_)];
    if (kind_ == Kind::InvalidMessage) {
        return hex ? fmt::format("{}(0x{:x})", r.name, number_) : fmt::format("{}({})", r.name, number_);
    }
    if (kind_ == Kind::InvalidString && utf8_) {
        return fmt::format("{}(Utf8Error {{ valid_up_to: {} }})", r.name, utf8_->validUpTo);
    }
    return r.name;
}

}  // namespace rez_adu::coding::decode

namespace rez_adu::error {
namespace {
struct Row { const char* name; const char* text; uint32_t code; };
// In the declared order of Error::Kind.
constexpr Row kRows[] = {
    {"Transport", "transport: ", 4},
    {"Decode", "", 5},
    {"Version", "unsupported versions", 9},
    {"RequiredExtension", "extension required", 1},
    {"UnexpectedStream", "unexpected stream type", 10},
    {"BoundsExceeded", "value out of range", 11},
    {"Duplicate", "duplicate", 12},
    {"Cancel", "cancelled", 0},
    {"Timeout", "timeout", 3},
    {"Old", "old", 2},
    {"App", "app code=", 64},
    {"NotFound", "not found", 13},
    {"WrongSize", "wrong frame size", 14},
    {"ProtocolViolation", "protocol violation", 15},
    {"Unauthorized", "unauthorized", 6},
    {"UnexpectedMessage", "unexpected message", 16},
    {"Unsupported", "unsupported", 17},
    {"Encode", "", 18},
    {"TooManyParameters", "too many parameters", 19},
    {"InvalidRole", "invalid role", 20},
    {"UnknownAlpn", "unknown ALPN: ", 21},
    {"Dropped", "dropped", 24},
    {"Closed", "closed", 25},
    {"CacheFull", "cache full", 26},
    {"Remote", "remote error: code=", 0},
};
const Row& row(Error::Kind k) { return kRows[static_cast<int>(k)]; }
}  // namespace

Error::Error(Kind k) : kind_(k) {}
Error::Error(DecodeError e) : kind_(Kind::Decode), payload_(std::move(e)) {}
Error::Error(EncodeError e) : kind_(Kind::Encode), payload_(e) {}
Error::Error(coding::varint::BoundsExceeded) : kind_(Kind::BoundsExceeded) {}

Error Error::transport(std::string text) {
    Error e(Kind::Transport);
    e.payload_ = std::move(text);
    return e;
}
Error Error::app(uint16_t code) {
    Error e(Kind::App);
    e.payload_ = code;
    return e;
}
Error Error::unknownAlpn(std::string alpn) {
    Error e(Kind::UnknownAlpn);
    e.payload_ = std::move(alpn);
    return e;
}
Error Error::remote(uint32_t code) {
    Error e(Kind::Remote);
    e.payload_ = code;
    return e;
}

std::optional<EncodeError> Error::encodeError() const {
    if (auto* p = std::get_if<EncodeError>(&payload_)) return *p;
    return std::nullopt;
}

uint32_t Error::payloadCode() const {
    if (auto* p = std::get_if<uint16_t>(&payload_)) return *p;
    if (auto* p = std::get_if<uint32_t>(&payload_)) return *p;
    return 0;
}

std::string Error::text() const {
    switch (kind_) {
        case Kind::Transport:
        case Kind::UnknownAlpn:
            return std::string(row(kind_).text) + std::get<std::string>(payload_);
        case Kind::Decode: return std::get<DecodeError>(payload_).text();
        case Kind::Encode: return coding::encode::text(std::get<EncodeError>(payload_));
        case Kind::App:
        case Kind::Remote: return fmt::format("{}{}", row(kind_).text, payloadCode());
        default: return row(kind_).text;
    }
}

std::string Error::debug() const {
    const char* name = row(kind_).name;
    switch (kind_) {
        case Kind::Transport:
        case Kind::UnknownAlpn: return fmt::format("{}(\"{}\")", name, std::get<std::string>(payload_));
        case Kind::Decode: return fmt::format("{}({})", name, std::get<DecodeError>(payload_).debug());
        case Kind::Encode: return fmt::format("{}({})", name, coding::encode::debug(std::get<EncodeError>(payload_)));
        case Kind::App:
        case Kind::Remote: return fmt::format("{}({})", name, payloadCode());
        default: return name;
    }
}

uint32_t Error::wire_code() const {
    if (kind_ == Kind::App) return 64 + payloadCode();
    if (kind_ == Kind::Remote) return payloadCode();
    return row(kind_).code;
}

const coding::decode::Utf8Error* Error::source() const {
    if (auto* d = decodeError()) return d->source();
    return nullptr;
}

Error netErrorFromTransport(const TransportFailure& failure) {
    if (failure.streamCode && *failure.streamCode <= 0xFFFFFFFFull) {
        return Error::remote(static_cast<uint32_t>(*failure.streamCode));
    }
    return Error::transport(failure.text);
}

Error netErrorFromDisplay(const Error& e) { return Error::transport(e.text()); }

}  // namespace rez_adu::error
