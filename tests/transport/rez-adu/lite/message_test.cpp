#include "transport/rez-adu/lite/message.h"

#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"
#include "transport/rez-adu/coding/reader.h"

using namespace fc_transport_test;
using rez_adu::coding::Cursor;
using rez_adu::coding::decode::DecodeError;
using rez_adu::coding::encode::EncodeError;
using rez_adu::coding::varint::VarInt;
using rez_adu::lite::message::decode_sized;
using rez_adu::lite::message::encode_sized;
using transport::bytes::BytesBuilder;

namespace {
// A body of two QUIC integers.
struct Pair {
    uint64_t a = 0, b = 0;
};
rez_adu::coding::encode::EncodeResult encodePair(const Pair& p, BytesBuilder& out) {
    return encode_sized(out, [&](BytesBuilder& body) -> rez_adu::coding::encode::EncodeResult {
        if (auto r = VarInt::encode(p.a, body); !r) return r;
        return VarInt::encode(p.b, body);
    });
}
rez_adu::coding::decode::DecodeResult<Pair> decodePair(Cursor& c) {
    return decode_sized(c, [](Cursor& in) -> rez_adu::coding::decode::DecodeResult<Pair> {
        auto a = VarInt::decode(in);
        if (!a) return rez_adu::Err{a.error()};
        auto b = VarInt::decode(in);
        if (!b) return rez_adu::Err{b.error()};
        return Pair{*a, *b};
    });
}
std::vector<uint8_t> bytesOf(const BytesBuilder& b) { return {b.span().begin(), b.span().end()}; }
}  // namespace

TEST(MoqLiteEnvelope, SizeThenBody) {
    BytesBuilder out;
    out.push(0xAA);  // what was there before stays
    ASSERT_TRUE(encodePair({5, 300}, out));
    EXPECT_EQ(bytesOf(out), hex({0xAA, 0x03, 0x05, 0x41, 0x2C}));

    // A body of 64 bytes needs a two-byte size.
    BytesBuilder big;
    ASSERT_TRUE(encode_sized(big, [](BytesBuilder& body) -> rez_adu::coding::encode::EncodeResult {
        for (int i = 0; i < 64; ++i) body.push(0);
        return {};
    }));
    EXPECT_EQ(big.size(), 66u);
    EXPECT_EQ(big.span()[0], 0x40);
    EXPECT_EQ(big.span()[1], 0x40);

    // An integer above 2^62 - 1 in the body: BoundsExceeded, nothing written.
    BytesBuilder refused;
    EXPECT_EQ(encodePair({1, VarInt::MAX + 1}, refused).error(), EncodeError::BoundsExceeded);
    EXPECT_TRUE(refused.empty());
    ASSERT_TRUE(encodePair({VarInt::MAX, 0}, refused));
    EXPECT_EQ(refused.size(), 1u + 8u + 1u);
}

TEST(MoqLiteEnvelope, DecodeUsesExactlyTheAnnouncedSize) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<DecodeError::Kind> error;  // none: decodes to {5, 300}
        size_t consumed;
    };
    const Case cases[] = {
        {hex({0x03, 0x05, 0x41, 0x2C, 0xFF}), std::nullopt, 4},      // trailing byte left for the next value
        {hex({0x03, 0x05, 0x41}), DecodeError::Kind::Short, 0},          // body not all here yet
        {hex({}), DecodeError::Kind::Short, 0},                          // not even the size
        {hex({0x04, 0x05, 0x41, 0x2C, 0x00}), DecodeError::Kind::Long, 0},  // body left a byte unread
        {hex({0x02, 0x05, 0x41}), DecodeError::Kind::InvalidValue, 0},   // body cut inside its size
        {hex({0x43, 0x05, 0x41, 0x2C}), DecodeError::Kind::Short, 0},    // size 0x305 announced
    };
    for (const Case& c : cases) {
        Cursor cur(c.bytes);
        auto r = decodePair(cur);
        if (!c.error) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->a, 5u);
            EXPECT_EQ(r->b, 300u);
            EXPECT_EQ(cur.pos, c.consumed);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().kind(), *c.error) << c.bytes.size();
        }
    }
}

TEST(MoqLiteEnvelope, ReaderWaitsForTheWholeBodyWithinItsCap) {
    transport::rt::Runtime rt;
    auto decode = [](Cursor& c, const rez_adu::coding::CodingVersion&) { return decodePair(c); };
    // Split across reads: the reader reads on until the body is complete.
    rez_adu::coding::reader::Reader split(
        std::make_unique<ScriptedRecv>(std::deque<ScriptedRecv::Step>{hex({0x03}), hex({0x05, 0x41}), hex({0x2C})}),
        std::nullopt);
    auto r = runTask(rt, split.decode_with(decode));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->b, 300u);

    // A peer announcing a huge body cannot make the reader hold it.
    rez_adu::coding::reader::Reader huge(
        std::make_unique<ScriptedRecv>(std::deque<ScriptedRecv::Step>{
            hex({0xBF, 0xFF, 0xFF, 0xFF}), std::vector<uint8_t>(64, 0), std::vector<uint8_t>(64, 0)}),
        std::nullopt);
    huge.setMaxBuffered(64);
    auto capped = runTask(rt, huge.decode_with(decode));
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error(), rez_adu::Error(DecodeError(DecodeError::Kind::BoundsExceeded)));
}
