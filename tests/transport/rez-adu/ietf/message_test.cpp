#include "transport/rez-adu/ietf/message.h"

#include <gtest/gtest.h>

#include "tests/transport/fake_streams.h"
#include "transport/rez-adu/ietf/group.h"
#include "transport/rez-adu/ietf/parameters.h"

using namespace rez_adu::ietf::message;
using fc_transport_test::hex;
using K = rez_adu::coding::decode::DecodeError::Kind;

namespace {
std::vector<uint8_t> cat(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::vector<uint8_t> str(std::string_view s) { return {s.begin(), s.end()}; }
const std::vector<uint8_t> kHead = cat({hex({0x01, 0x02, 0x04}), str("live"), hex({0x05}), str("room1"), hex({0x05}), str("video")});

template <class M>
rez_adu::Result<M, rez_adu::coding::decode::DecodeError> decodeAs(const std::vector<uint8_t>& b, uint8_t v) {
    Cursor c(b);
    return M::decode(c, v);
}
template <class M>
K failKind(const std::vector<uint8_t>& b, uint8_t v) {
    auto r = decodeAs<M>(b, v);
    EXPECT_FALSE(r.ok());
    return r.ok() ? K::Version : r.error().kind();
}
}  // namespace

TEST(MoqIetfMessage, Draft16SubscribeFromItsBytes) {
    auto bytes = cat({kHead, hex({0x03, 0x20, 0x40, 0xC8, 0x01, 0x01, 0x01, 0x01, 0x01})});
    auto s = decodeAs<Subscribe>(bytes, 2);
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(s->request_id, 1u);
    EXPECT_EQ(s->track_namespace, "live/room1");
    EXPECT_EQ(s->track_name, "video");
    EXPECT_EQ(s->subscriber_priority, 200);
    EXPECT_EQ(s->group_order, GroupOrder::Ascending);
    EXPECT_EQ(s->filter_type, FilterType::NextGroup);

    auto plain = decodeAs<Subscribe>(cat({kHead, hex({0x00})}), 2);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->subscriber_priority, 128);
    EXPECT_EQ(plain->group_order, GroupOrder::Descending);
    EXPECT_EQ(plain->filter_type, FilterType::LargestObject);
}

TEST(MoqIetfMessage, SubscribeRejections) {
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
        uint8_t version;
        K kind;
    };
    const Case cases[] = {
        {"d14 forward 0", hex({0x80, 0x01, 0x00, 0x02, 0x00}), 0, K::Unsupported},
        {"d14 forward 2", hex({0x80, 0x01, 0x02, 0x02, 0x00}), 0, K::InvalidValue},
        {"d14 group order 3", hex({0x80, 0x03, 0x01, 0x02, 0x00}), 0, K::InvalidValue},
        {"d14 filter 5", hex({0x80, 0x01, 0x01, 0x05, 0x00}), 0, K::InvalidValue},
        {"d16 deltas 16, 0", hex({0x02, 0x10, 0x01, 0x00, 0x01}), 2, K::Duplicate},
        {"d16 unknown key", hex({0x01, 0x12, 0x00}), 2, K::InvalidValue},
        {"d16 forward 0", hex({0x01, 0x10, 0x00}), 2, K::Unsupported},
        {"d16 priority 256", hex({0x01, 0x20, 0x41, 0x00}), 2, K::InvalidValue},
        {"d16 filter 5", hex({0x01, 0x21, 0x01, 0x05}), 2, K::InvalidValue},
        {"d16 filter trailing", hex({0x01, 0x21, 0x03, 0x03, 0x00, 0x00}), 2, K::TrailingBytes},
        {"d16 filter cut", hex({0x01, 0x21, 0x01, 0x40}), 2, K::Short},
        {"d16 65 parameters", hex({0x40, 0x41}), 2, K::TooMany},
        {"d16 key overflow", hex({0x02, 0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 2, K::InvalidValue},
        {"truncated", hex({}), 2, K::Short},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failKind<Subscribe>(cat({kHead, c.tail}), c.version), c.kind) << c.what;
    }
    // Key-delta overflow under Draft18's 9-byte integers.
    auto d18 = cat({hex({0x01, 0x02, 0x04}), str("live"), hex({0x05}), str("room1"), hex({0x05}), str("video"),
                    hex({0x02, 0x20, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
    EXPECT_EQ(failKind<Subscribe>(d18, 4), K::BoundsExceeded);
    // Draft15 keys are absolute: 16 then 32, not 16 then 48.
    auto d15 = decodeAs<Subscribe>(cat({kHead, hex({0x02, 0x10, 0x01, 0x20, 0x07})}), 1);
    ASSERT_TRUE(d15);
    EXPECT_EQ(d15->subscriber_priority, 7);
    // A Draft16 group order of 0 becomes Descending; Draft14 keeps Any.
    EXPECT_EQ(decodeAs<Subscribe>(cat({kHead, hex({0x01, 0x22, 0x00})}), 2)->group_order, GroupOrder::Descending);
    EXPECT_EQ(decodeAs<Subscribe>(cat({kHead, hex({0x80, 0x00, 0x01, 0x02, 0x00})}), 0)->group_order, GroupOrder::Any);
}

TEST(MoqIetfMessage, NamespaceLimitsAndText) {
    std::vector<uint8_t> tooMany = {0x01, 0x21};
    for (int i = 0; i < 33; ++i) tooMany.insert(tooMany.end(), {0x01, 'x'});
    EXPECT_EQ(failKind<Subscribe>(tooMany, 2), K::BoundsExceeded);
    EXPECT_EQ(failKind<Subscribe>(hex({0x01, 0x01, 0x02, 0xC3, 0x28}), 2), K::InvalidString);
    // Empty elements are normalised away, not rejected.
    auto s = decodeAs<Subscribe>(cat({hex({0x01, 0x03, 0x01, 'a', 0x00, 0x01, 'b', 0x01, 'v', 0x00})}), 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->track_namespace, "a/b");
}

TEST(MoqIetfMessage, ReplyBodiesPerDraft) {
    EXPECT_EQ(failKind<SubscribeOk>(hex({0x01, 0x02, 0x05, 0x00, 0x00}), 0), K::Unsupported);
    auto ok14 = decodeAs<SubscribeOk>(hex({0x01, 0x02, 0x00, 0x01, 0x01, 0x07, 0x08, 0x00}), 0);
    ASSERT_TRUE(ok14);
    EXPECT_EQ(ok14->track_alias, 2u);
    EXPECT_EQ(failKind<SubscribeOk>(hex({0x01, 0x02, 0x02, 0x22, 0x01, 0x00}), 2), K::Duplicate);
    EXPECT_EQ(failKind<SubscribeOk>(hex({0x01, 0x02, 0x02, 0x22, 0x01, 0x01}), 2), K::InvalidValue);
    EXPECT_EQ(failKind<RequestOk>(hex({0x01, 0x01, 0x02}), 2), K::InvalidValue);
    EXPECT_EQ(decodeAs<RequestOk>(hex({0x04, 0x00}), 2)->request_id, std::optional<uint64_t>(4));
    EXPECT_EQ(decodeAs<RequestOk>(hex({0x00}), 4)->request_id, std::nullopt);

    auto e15 = decodeAs<RequestError>(cat({hex({0x01, 0x02, 0x02}), str("no")}), 1);
    ASSERT_TRUE(e15);
    EXPECT_EQ(e15->retry_interval, 0u);
    auto e16 = decodeAs<RequestError>(cat({hex({0x01, 0x02, 0x09, 0x02}), str("no")}), 2);
    EXPECT_EQ(e16->request_id, std::optional<uint64_t>(1));
    EXPECT_EQ(e16->retry_interval, 9u);
    auto e18 = decodeAs<RequestError>(cat({hex({0x02, 0x09, 0x02}), str("no")}), 4);
    EXPECT_EQ(e18->request_id, std::nullopt);
    EXPECT_EQ(e18->retry_interval, 9u);
    EXPECT_EQ(failKind<RequestError>(hex({0x01, 0x02, 0x09, 0x02, 0xFF, 0xFE}), 2), K::InvalidString);
}

TEST(MoqIetfMessage, SmallValueForms) {
    auto opt = [](std::vector<uint8_t> b) {
        Cursor c(b);
        return *decode_optional_int(c);
    };
    EXPECT_EQ(opt(hex({0x00})), std::nullopt);
    EXPECT_EQ(opt(hex({0x01})), std::optional<uint64_t>(0));
    EXPECT_EQ(opt(hex({0x40, 0x64})), std::optional<uint64_t>(99));

    auto inBytes = [](uint64_t v, uint8_t ver) {
        BytesBuilder b;
        EXPECT_TRUE(encode_int_in_bytes(v, b, ver));
        size_t counted = 0;
        EXPECT_TRUE(int_in_bytes_size(v, counted, ver));
        EXPECT_EQ(counted, b.size());
        return std::vector<uint8_t>(b.data(), b.data() + b.size());
    };
    EXPECT_EQ(inBytes(2, 2), hex({0x01, 0x02}));
    EXPECT_EQ(inBytes(2, 4), hex({0x01, 0x02}));
    EXPECT_EQ(inBytes(200, 4), hex({0x02, 0x80, 0xC8}));
    EXPECT_EQ(inBytes(200, 2), hex({0x02, 0x40, 0xC8}));

    BytesBuilder p;
    ASSERT_TRUE(encode_sized_path_message("", rez_adu::path::Path("a/b"), p, 2));
    EXPECT_EQ(std::vector<uint8_t>(p.data(), p.data() + p.size()), hex({0x00, 0x05, 0x02, 0x01, 'a', 0x01, 'b'}));
    std::string deep;
    for (int i = 0; i < 33; ++i) deep += "x/";
    BytesBuilder q;
    EXPECT_EQ(encode_sized_path_message("", rez_adu::path::Path(deep), q, 2).error(), EncodeError::BoundsExceeded);
    BytesBuilder r;
    EXPECT_EQ(encode_sized_path_message("", rez_adu::path::Path(std::string(65536, 'x')), r, 2).error(), EncodeError::TooLarge);
    EXPECT_EQ(r.size(), 0u);

    auto locBytes = hex({0x04, 0x40, 0x01, 0x02, 0x07});
    Cursor loc14(locBytes);
    EXPECT_EQ(decode_location_param(loc14, 2).error().kind(), K::TrailingBytes);
}

TEST(MoqIetfMessage, SubgroupFlags) {
    using rez_adu::ietf::group::GroupFlags;
    using V = rez_adu::ietf::version::Version;
    auto f = *GroupFlags::decode(0x3D, V::Draft16);
    EXPECT_TRUE(f.has_extensions && f.has_subgroup && f.has_end && !f.has_priority && !f.has_subgroup_object);
    EXPECT_EQ(GroupFlags::decode(0x10, V::Draft14)->encode(V::Draft14), 0x10u);
    EXPECT_TRUE(GroupFlags::decode(0x12, V::Draft14)->has_subgroup_object);
    for (uint64_t bad : {0x16, 0x17, 0x36, 0x37, 0x0F, 0x1E, 0x1F, 0x20, 0x2F, 0x3E, 0x3F}) {
        EXPECT_FALSE(GroupFlags::decode(bad, V::Draft17).ok()) << bad;
    }
    EXPECT_FALSE(GroupFlags::decode(0x50, V::Draft17).ok());
    EXPECT_EQ(*GroupFlags::decode(0x50, V::Draft18), *GroupFlags::decode(0x10, V::Draft18));
    EXPECT_EQ(*GroupFlags::decode(0x7D, V::Draft18), *GroupFlags::decode(0x3D, V::Draft17));
    EXPECT_EQ(GroupFlags::decode(0x3D, V::Draft17)->encode(V::Draft18), 0x7Du);
}

TEST(MoqIetfParameters, EncodeAndDecode) {
    using namespace rez_adu::ietf::parameters;
    Parameters p;
    p.set_varint(ParameterVarint::fromWire(2), 100);
    std::string impl = "vur-oded-or";
    p.set_bytes(ParameterBytes::fromWire(7), {impl.begin(), impl.end()});
    auto d16 = p.encode(2);
    ASSERT_TRUE(d16);
    EXPECT_EQ(d16->toVector(), cat({hex({0x02, 0x02, 0x40, 0x64, 0x05, 0x0B}), str(impl)}));
    EXPECT_EQ(p.encode(3)->toVector(), cat({hex({0x02, 0x64, 0x05, 0x0B}), str(impl)}));

    Parameters unknown;
    unknown.set_varint(ParameterVarint::fromWire(10), 1);
    EXPECT_FALSE(unknown.get_varint(ParameterVarint::fromWire(12)));
    EXPECT_FALSE(unknown.get_varint(ParameterVarint::fromWire(2)));
    EXPECT_EQ(unknown.get_varint(ParameterVarint::fromWire(10)), std::optional<uint64_t>(1));

    Parameters many;
    for (uint64_t i = 0; i < 65; ++i) many.set_varint(ParameterVarint::fromWire(100 + 2 * i), i);
    EXPECT_EQ(many.encode(2).error(), EncodeError::TooMany);
    Parameters big;
    big.set_bytes(ParameterBytes::fromWire(9), std::vector<uint8_t>(65536));
    EXPECT_EQ(big.encode(0).error(), EncodeError::BoundsExceeded);

    auto decode = [](std::vector<uint8_t> b, uint8_t v) {
        Cursor c(b);
        return Parameters::decode(c, v);
    };
    EXPECT_EQ(decode(hex({0x40, 0x41}), 0).error().kind(), K::TooMany);
    EXPECT_EQ(decode(hex({0x02, 0x01, 0x00, 0x01}), 4).error().kind(), K::Duplicate);
    std::vector<uint8_t> pairs64 = {0x02, 0x00};
    for (int i = 1; i < 64; ++i) pairs64.insert(pairs64.end(), {0x02, 0x00});
    EXPECT_TRUE(decode(pairs64, 4));
    pairs64.insert(pairs64.end(), {0x02, 0x00});
    EXPECT_EQ(decode(pairs64, 4).error().kind(), K::TooMany);
    EXPECT_EQ(decode(hex({0x01, 0x01, 0x43, 0xE8}), 2).error().kind(), K::Short);  // length checked before allocating
}
