#pragma once
// The lite protocol's message envelope: the body size as a QUIC integer,
// then the body. A decoded body must use exactly the size it announced.
#include <cstdint>
#include <span>

#include "transport/rez-adu/coding/decode.h"
#include "transport/rez-adu/coding/encode.h"

namespace rez_adu::lite::message {

using coding::Cursor;
using coding::decode::DecodeError;
using coding::decode::DecodeResult;
using coding::encode::EncodeResult;
using transport::bytes::BytesBuilder;

// `body(BytesBuilder&)` appends the body; the size goes in front of it.
template <class F>
EncodeResult encode_sized(BytesBuilder& out, F body) {
    BytesBuilder scratch;
    if (auto r = body(scratch); !r) return r;
    if (auto r = coding::varint::VarInt::encode(scratch.size(), out); !r) return r;
    out.append(scratch.span());
    return {};
}

// Runs `body(Cursor&)` over exactly the announced bytes: fewer present is
// Short, bytes the body left unread are Long.
template <class F>
auto decode_sized(Cursor& c, F body) -> decltype(body(c)) {
    auto size = coding::varint::VarInt::decode(c);
    if (!size) return Err{size.error()};
    if (c.remaining() < *size) return Err{DecodeError(DecodeError::Kind::Short)};
    Cursor inner(std::span<const uint8_t>(c.here(), *size));
    auto r = body(inner);
    if (!r) {
        // A body cut short inside its announced size is malformed, not incomplete.
        if (r.error().kind() == DecodeError::Kind::Short) return Err{DecodeError(DecodeError::Kind::InvalidValue)};
        return r;
    }
    if (inner.remaining() != 0) return Err{DecodeError(DecodeError::Kind::Long)};
    c.pos += *size;
    return r;
}

}  // namespace rez_adu::lite::message
