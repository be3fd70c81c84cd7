#include <gtest/gtest.h>

#include "transport/rez-adu/client.h"
#include "transport/rez-adu/server.h"

using rez_adu::model::origin::Origin;
using rez_adu::model::origin::OriginProducer;
using rez_adu::version::Version;
using L = rez_adu::lite::version::Version;
using D = rez_adu::ietf::version::Version;

namespace {
template <class B>
struct MoqBuilder : ::testing::Test {};
using Builders = ::testing::Types<rez_adu::client::Client, rez_adu::server::Server>;
TYPED_TEST_SUITE(MoqBuilder, Builders);

size_t consumersAtRoot(const OriginProducer& o) { return o.nodes().entries.front().node->consumers()->size(); }
}  // namespace

TYPED_TEST(MoqBuilder, DefaultsAndSetters) {
    TypeParam fresh;
    std::vector<Version> all{L::Lite04, L::Lite03, L::Lite02, L::Lite01, D::Draft18,
                             D::Draft17,  D::Draft16,  D::Draft15,  D::Draft14};
    EXPECT_EQ(fresh.versions().list(), all);
    EXPECT_FALSE(fresh.publish().has_value());
    EXPECT_FALSE(fresh.consume().has_value());
    EXPECT_TRUE(fresh.stats().stats()->root().empty());
    EXPECT_EQ(fresh.stats().broadcast(rez_adu::path::Path("a")).level_count(), 0u);

    auto stats = std::make_shared<rez_adu::stats::Stats>();
    TypeParam b = TypeParam()
                      .with_versions(rez_adu::version::Versions(D::Draft16))
                      .with_stats(rez_adu::stats::StatsHandle(stats, rez_adu::stats::Tier::Internal));
    static_assert(std::is_same_v<decltype(TypeParam().with_versions({})), TypeParam>);
    EXPECT_EQ(b.versions().list(), std::vector<Version>{D::Draft16});
    EXPECT_EQ(b.stats().stats(), stats);
    EXPECT_EQ(b.stats().tier(), rez_adu::stats::Tier::Internal);
}

TYPED_TEST(MoqBuilder, WithOriginTwiceReplacesBothSides) {
    OriginProducer first = Origin{1}.produce();
    OriginProducer second = Origin{2}.produce();
    TypeParam b = TypeParam().with_origin(first);
    EXPECT_EQ(consumersAtRoot(first), 1u);
    ASSERT_TRUE(b.publish() && b.consume());
    EXPECT_EQ(b.consume()->origin(), Origin{1});

    b = std::move(b).with_origin(second);
    EXPECT_EQ(consumersAtRoot(first), 0u);  // the first origin's consumer is gone
    EXPECT_EQ(consumersAtRoot(second), 1u);
    EXPECT_EQ(b.publish()->origin(), Origin{2});
    EXPECT_EQ(b.consume()->origin(), Origin{2});
    EXPECT_EQ(b.consume()->nodes().entries.front().node, second.nodes().entries.front().node);
}

TEST(MoqOriginProduce, MakesAProducerOverANewTree) {
    OriginProducer a = Origin{5}.produce();
    OriginProducer b = Origin{5}.produce();
    EXPECT_EQ(a.origin(), Origin{5});
    EXPECT_TRUE(a.root().empty());
    ASSERT_EQ(a.nodes().entries.size(), 1u);
    EXPECT_TRUE(a.nodes().entries.front().prefix.empty());
    EXPECT_NE(a.nodes().entries.front().node, b.nodes().entries.front().node);
}
