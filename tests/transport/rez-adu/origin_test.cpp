#include "transport/rez-adu/model/origin.h"

#include <gtest/gtest.h>

#include "transport/runtime/runtime.h"

using namespace rez_adu::model::origin;
using rez_adu::model::broadcast::Broadcast;
using rez_adu::model::broadcast::BroadcastProducer;
using rez_adu::path::Path;
using rez_adu::path::PathPrefixes;

TEST(MoqPath, NormalisesAndComparesBySegments) {
    EXPECT_EQ(Path("///").text(), "");
    std::string in = "/a/b/";
    Path trimmed(in);
    EXPECT_FALSE(trimmed.is_owned());
    EXPECT_EQ(trimmed.text(), "a/b");
    EXPECT_EQ(Path("//a///b//c//").text(), "a/b/c");
    EXPECT_EQ(Path("a/ b").text(), "a/ b");
    EXPECT_EQ(Path("ab").strip_prefix(Path("a")), std::nullopt);
    EXPECT_EQ(Path("a").strip_prefix(Path("a"))->text(), "");
    EXPECT_FALSE(Path("a/bc").has_prefix(Path("a/b")));
    EXPECT_EQ(Path("").join(Path("b")).text(), "b");
    EXPECT_EQ(PathPrefixes({Path("a/b"), Path("a"), Path("c"), Path("a/bc"), Path("a")}),
              (std::vector<Path>{Path("a"), Path("c")}));
    EXPECT_EQ(PathPrefixes({Path("aa"), Path("b")}), (std::vector<Path>{Path("b"), Path("aa")}));
    EXPECT_EQ(PathPrefixes({Path("x"), Path("")}), (std::vector<Path>{Path("")}));
}

namespace {
struct MoqOrigin : ::testing::Test {
    transport::rt::Runtime rt;
    OriginProducer origin{Origin{1}};
    // Publishes on the runtime thread (publication spawns its removal task).
    bool publish(const OriginProducer& p, const char* path, const BroadcastProducer& b) {
        bool ok = false;
        rt.block_on([&]() -> transport::rt::Task<void> {
            ok = p.publish_broadcast(Path(path), b.consume());
            co_return;
        }());
        return ok;
    }
    BroadcastProducer make(size_t hops) {
        Broadcast info;
        for (size_t i = 0; i < hops; ++i) (void)info.hops.push(Origin{100 + i});
        return BroadcastProducer::make(std::move(info));
    }
    // Every pending announcement as "path+" (active) or "path-" (ended).
    static std::vector<std::string> drain(OriginConsumer& c) {
        std::vector<std::string> out;
        while (auto a = c.try_announced()) out.push_back(std::string(a->path.text()) + (a->broadcast ? "+" : "-"));
        return out;
    }
    using V = std::vector<std::string>;
};
}  // namespace

TEST_F(MoqOrigin, AnnouncementsInPathOrderWithRemovalAndReannouncement) {
    auto c1 = make(1), c2 = make(1), c3 = make(1);
    ASSERT_TRUE(publish(origin, "c", c1) && publish(origin, "a", c2) && publish(origin, "b", c3));
    OriginConsumer late = origin.consume();
    EXPECT_EQ(drain(late), (V{"a+", "b+", "c+"}));  // snapshot in path order

    OriginConsumer reader = origin.consume();
    (void)drain(reader);
    (void)c2.abort(rez_adu::Error(rez_adu::Error::Kind::Cancel));
    rt.runUntilIdle();
    EXPECT_EQ(drain(reader), (V{"a-"}));
    auto again = make(1);
    ASSERT_TRUE(publish(origin, "a", again));
    EXPECT_EQ(drain(reader), (V{"a+"}));
    // Announce then end before a read: the reader sees nothing of it.
    auto brief = make(1);
    ASSERT_TRUE(publish(origin, "z", brief));
    (void)brief.abort(rez_adu::Error(rez_adu::Error::Kind::Cancel));
    rt.runUntilIdle();
    EXPECT_EQ(drain(reader), V{});
    EXPECT_EQ(rt.liveTasks(), 3u);  // removal tasks of the three live broadcasts
}

TEST_F(MoqOrigin, HopCountsChooseTheActiveBroadcast) {
    auto one = make(1), two = make(2), newcomer = make(1);
    OriginConsumer reader = origin.consume();
    ASSERT_TRUE(publish(origin, "a", one));
    ASSERT_TRUE(publish(origin, "a", two));  // more hops: a silent backup
    EXPECT_EQ(drain(reader), (V{"a+"}));
    ASSERT_TRUE(publish(origin, "a", newcomer));  // a tie goes to the newcomer
    EXPECT_EQ(drain(reader), (V{"a-", "a+"}));
    (void)newcomer.abort(rez_adu::Error(rez_adu::Error::Kind::Cancel));
    rt.runUntilIdle();
    auto active = reader.get_broadcast(Path("a"));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->hops().size(), 1u);  // the one-hop backup came back
    EXPECT_EQ(drain(reader), (V{"a-", "a+"}));
}

TEST_F(MoqOrigin, ScopesRootsAndLoops) {
    auto b = make(1);
    auto scoped = origin.scope({Path("a")});
    ASSERT_TRUE(scoped);
    EXPECT_FALSE(publish(*scoped, "b/x", b));
    EXPECT_FALSE(origin.scope({}));
    BroadcastProducer looped = BroadcastProducer::make(Broadcast{*OriginList::try_from({Origin{1}})});
    EXPECT_FALSE(publish(origin, "l", looped));
    EXPECT_EQ(rt.liveTasks(), 0u);

    OriginConsumer all = origin.consume();
    auto rooted = all.rooted_at(Path("a"));
    ASSERT_TRUE(rooted);
    ASSERT_TRUE(publish(origin, "a/x", b));
    ASSERT_TRUE(publish(origin, "b", make(1)));
    EXPECT_EQ(drain(*rooted), (V{"x+"}));
    EXPECT_TRUE(rooted->get_broadcast(Path("x")));
    EXPECT_EQ(drain(all), (V{"a/x+", "b+"}));
}

TEST_F(MoqOrigin, RemovalPrunesEmptyNodesAndWakesAReader) {
    auto b = make(1);
    OriginConsumer reader = origin.consume();
    std::optional<OriginAnnounce> got;
    rt.spawn([](OriginConsumer& r, std::optional<OriginAnnounce>& out) -> transport::rt::Task<void> {
        out = co_await r.announced();
    }(reader, got));
    rt.runUntilIdle();
    ASSERT_TRUE(publish(origin, "a/b/c", b));
    rt.runUntilIdle();
    ASSERT_TRUE(got && got->broadcast);
    (void)b.abort(rez_adu::Error(rez_adu::Error::Kind::Cancel));
    rt.runUntilIdle();
    auto& root = origin.nodes().entries.front().node;
    EXPECT_EQ(root->child_count(), 0u);
    EXPECT_EQ(rt.liveTasks(), 0u);
}
