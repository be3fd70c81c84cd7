#include "transport/rez-adu/coding/varint.h"

#include <gtest/gtest.h>

#include "transport/rez-adu/version.h"

using namespace rez_adu::coding::varint;
using transport::bytes::BytesBuilder;
using K = DecodeError::Kind;

namespace {
std::vector<uint8_t> enc(uint64_t v, std::optional<uint8_t> version) {
    BytesBuilder b;
    auto r = VarInt::encode_versioned(v, b, version);
    EXPECT_TRUE(r.ok());
    return {b.data(), b.data() + b.size()};
}
constexpr uint8_t kQuic = 2, kD17 = 3, kD18 = 4;
}  // namespace

TEST(VarInt, EncodingsAtEveryLengthBoundary) {
    struct Case { uint64_t v; std::optional<uint8_t> version; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {63, kQuic, {0x3F}},
        {64, kQuic, {0x40, 0x40}},
        {127, kQuic, {0x40, 0x7F}},
        {16383, kQuic, {0x7F, 0xFF}},
        {16384, kQuic, {0x80, 0x00, 0x40, 0x00}},
        {1073741823, kQuic, {0xBF, 0xFF, 0xFF, 0xFF}},
        {1073741824, kQuic, {0xC0, 0, 0, 0, 0x40, 0, 0, 0}},
        {VarInt::MAX, std::nullopt, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xff00000e, kQuic, {0xC0, 0, 0, 0, 0xFF, 0, 0, 0x0E}},  // the Draft14 version code
        {127, kD18, {0x7F}},
        {128, kD18, {0x80, 0x80}},
        {16383, kD18, {0xBF, 0xFF}},
        {16384, kD17, {0xC0, 0x40, 0x00}},
        {2097151, kD18, {0xDF, 0xFF, 0xFF}},
        {2097152, kD18, {0xE0, 0x20, 0x00, 0x00}},
        {268435456, kD18, {0xF0, 0x10, 0x00, 0x00, 0x00}},
        {34359738368ull, kD18, {0xF8, 0x08, 0, 0, 0, 0}},
        {4398046511104ull, kD18, {0xFE, 0x00, 0x04, 0, 0, 0, 0, 0}},
        {72057594037927936ull, kD18, {0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        {UINT64_MAX, kD18, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enc(c.v, c.version), c.bytes) << c.v;
        EXPECT_EQ(VarInt::encoded_size(c.v > VarInt::MAX ? 0 : c.v, c.version).value(),
                  c.v > VarInt::MAX ? 1u : c.bytes.size());
        Cursor cur(c.bytes);
        auto back = VarInt::decode_from_cursor(cur, c.version);
        ASSERT_TRUE(back.ok()) << c.v;
        EXPECT_EQ(*back, c.v);
        EXPECT_EQ(cur.pos, c.bytes.size());
    }
    EXPECT_EQ(rez_adu::version::Version(rez_adu::ietf::version::Version::Draft14).wire_code(), 0xff00000eu);
}

TEST(VarInt, RefusesAboveMaxOnlyInTheQuicForm) {
    BytesBuilder b;
    EXPECT_EQ(VarInt::encode(VarInt::MAX + 1, b).error(), EncodeError::BoundsExceeded);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(encode_u64_field(VarInt::MAX + 1, b, kD18).error(), EncodeError::BoundsExceeded);
    EXPECT_FALSE(VarInt::from_u64(VarInt::MAX + 1).ok());
    EXPECT_TRUE(VarInt::encode_versioned(VarInt::MAX + 1, b, kD18).ok());
    EXPECT_EQ(VarInt::encoded_size(4398046511104ull, kD18).value(), 8u);
    EXPECT_EQ(VarInt::encoded_size(4398046511104ull, kQuic).value(), 8u);
    EXPECT_EQ(VarInt::encoded_size(16384, kD17).value(), 3u);
    EXPECT_EQ(VarInt::encoded_size(16384, kQuic).value(), 4u);
}

TEST(VarInt, DecodeAcceptsNonMinimalFormsAndReportsShortAndInvalid) {
    struct Case { std::vector<uint8_t> bytes; std::optional<uint8_t> version; std::optional<uint64_t> value; K error; size_t consumed; };
    const Case cases[] = {
        {{0x40, 0x05}, kQuic, 5, K::Short, 2},
        {{0x80, 0x05}, kD18, 5, K::Short, 2},
        {{0xC0, 0x40}, kQuic, std::nullopt, K::Short, 1},
        {{}, kQuic, std::nullopt, K::Short, 0},
        {{0xFC}, kD17, std::nullopt, K::InvalidValue, 1},
        {{0xFC, 1, 2, 3, 4, 5, 6}, kD17, std::nullopt, K::InvalidValue, 1},
        {{0xFD, 1, 2, 3, 4, 5, 6}, kD18, (uint64_t{1} << 48) | 0x010203040506ull, K::Short, 7},
    };
    for (const Case& c : cases) {
        Cursor cur(c.bytes);
        auto r = VarInt::decode_from_cursor(cur, c.version);
        if (c.value) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(*r, *c.value);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind(), c.error);
        }
        EXPECT_EQ(cur.pos, c.consumed);
    }
}

TEST(VarInt, SkipKeyValuePairs) {
    auto pairs = [](int n, bool oddLong) {
        BytesBuilder b;
        for (int i = 0; i < n; ++i) {
            (void)VarInt::encode_versioned(i == 0 ? 2 : 2, b, kD18);  // even keys, delta 2
            (void)VarInt::encode_versioned(7, b, kD18);
        }
        if (oddLong) {
            (void)VarInt::encode_versioned(1, b, kD18);
            (void)VarInt::encode_versioned(65536, b, kD18);
        }
        return std::vector<uint8_t>(b.data(), b.data() + b.size());
    };
    auto ok64 = pairs(64, false);
    Cursor c1(ok64);
    EXPECT_TRUE(skip_key_value_pairs(c1, kD18).ok());
    EXPECT_EQ(c1.remaining(), 0u);
    auto many = pairs(65, false);
    Cursor c2(many);
    EXPECT_EQ(skip_key_value_pairs(c2, kD18).error().kind(), K::TooMany);
    auto longOdd = pairs(1, true);
    Cursor c3(longOdd);
    EXPECT_EQ(skip_key_value_pairs(c3, kD18).error().kind(), K::BoundsExceeded);
    Cursor c4(many);
    EXPECT_TRUE(skip_key_value_pairs(c4, kQuic).ok());
    EXPECT_EQ(c4.pos, 0u);
}
