#include "transport/rez-adu/error.h"

#include <gtest/gtest.h>

using rez_adu::Error;
using rez_adu::error::DecodeError;
using rez_adu::error::EncodeError;
using K = Error::Kind;

TEST(Error, TextsAndWireCodes) {
    struct Case { Error e; const char* text; uint32_t code; };
    const Case cases[] = {
        {Error::transport(""), "transport: ", 4},
        {Error(DecodeError::invalidMessage(47)), "invalid message: 47", 5},
        {Error(K::Version), "unsupported versions", 9},
        {Error(rez_adu::coding::varint::BoundsExceeded{}), "value out of range", 11},
        {Error(EncodeError::BoundsExceeded), "bounds exceeded", 18},
        {Error(EncodeError::Short), "short buffer", 18},
        {Error(K::Cancel), "cancelled", 0},
        {Error(K::Old), "old", 2},
        {Error(K::Timeout), "timeout", 3},
        {Error::app(0), "app code=0", 64},
        {Error::app(65535), "app code=65535", 65599},
        {Error::unknownAlpn("h3"), "unknown ALPN: h3", 21},
        {Error(K::Dropped), "dropped", 24},
        {Error(K::CacheFull), "cache full", 26},
        {Error::remote(4294967295u), "remote error: code=4294967295", 4294967295u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.text(), c.text);
        EXPECT_EQ(c.e.wire_code(), c.code) << c.text;
    }
    EXPECT_EQ(Error(EncodeError::Short).debug(), "Encode(Short)");
    EXPECT_EQ(Error::transport("x").debug(), "Transport(\"x\")");
}

TEST(Error, OnlyInvalidStringDecodeErrorsHaveACause) {
    Error bad(DecodeError::invalidString({{0xff, 0xfe}, 0}));
    ASSERT_NE(bad.source(), nullptr);
    EXPECT_EQ(bad.source()->bytes.size(), 2u);
    EXPECT_EQ(Error::transport("text").source(), nullptr);
    EXPECT_EQ(Error(DecodeError(DecodeError::Kind::Short)).source(), nullptr);
}

TEST(Error, TransportFailuresBecomeRemoteOnlyForA32BitPeerCode) {
    using rez_adu::error::netErrorFromTransport;
    EXPECT_EQ(netErrorFromTransport({"reset", 12}), Error::remote(12));
    EXPECT_EQ(netErrorFromTransport({"reset 4294967296", 4294967296ull}), Error::transport("reset 4294967296"));
    EXPECT_EQ(netErrorFromTransport({"connection closed", std::nullopt}), Error::transport("connection closed"));
    EXPECT_EQ(rez_adu::error::netErrorFromDisplay(Error(K::Closed)).text(), "transport: closed");
}
