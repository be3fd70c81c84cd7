#include "transport/rez-adu/model/track.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu::model::track;
using fc_transport_test::CountedWaiter;
using rez_adu::Error;
using zazudezu::Waiter;

namespace {
SharedBytes bytes(std::string_view s) { return SharedBytes::copyOf(s); }

struct FakeClock {
    std::shared_ptr<Clock::time_point> t = std::make_shared<Clock::time_point>();
    NowFn fn() { return [t = t] { return *t; }; }
    void advance(std::chrono::milliseconds d) { *t += d; }
};

uint64_t seqOf(zazudezu::Poll<rez_adu::Res<std::optional<GroupConsumer>>> r) { return r->value()->sequence(); }
}  // namespace

TEST(Track, GroupsOlderThanFiveSecondsAreReleasedExceptTheNewest) {
    FakeClock clock;
    TrackProducer t = TrackProducer::make({"video", 1}, clock.fn());
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(t.append_group());
        clock.advance(std::chrono::seconds(1));
    }
    TrackConsumer late = t.consume();
    EXPECT_EQ(seqOf(late.poll_recv_group(Waiter::noop())), 1u);

    // The newest group stays however old; no new group, no release.
    FakeClock c2;
    TrackProducer u = TrackProducer::make({"audio", 0}, c2.fn());
    ASSERT_TRUE(u.append_group());
    c2.advance(std::chrono::minutes(1));
    EXPECT_EQ(seqOf(u.consume().poll_recv_group(Waiter::noop())), 0u);
    ASSERT_TRUE(u.append_group());
    EXPECT_EQ(seqOf(u.consume().poll_recv_group(Waiter::noop())), 1u);
    // A released sequence can be made again.
    c2.advance(std::chrono::seconds(6));
    ASSERT_TRUE(u.append_group());
    EXPECT_TRUE(u.create_group({0}));
}

TEST(Track, OutOfOrderGroupsAndNextGroup) {
    TrackProducer t = TrackProducer::make({"v", 0});
    TrackConsumer recv = t.consume();
    TrackConsumer next = t.consume();
    ASSERT_TRUE(t.create_group({5}));
    ASSERT_TRUE(t.create_group({3}));
    EXPECT_EQ(t.create_group({5}).error(), Error(Error::Kind::Duplicate));
    EXPECT_EQ(seqOf(recv.poll_recv_group(Waiter::noop())), 5u);
    EXPECT_EQ(seqOf(recv.poll_recv_group(Waiter::noop())), 3u);
    EXPECT_EQ(seqOf(next.poll_next_group(Waiter::noop())), 5u);
    EXPECT_FALSE(next.poll_next_group(Waiter::noop()).has_value());
    EXPECT_EQ(recv.latest(), 5u);
}

TEST(Track, FinishRules) {
    TrackProducer empty = TrackProducer::make({"e", 0});
    ASSERT_TRUE(empty.finish());
    TrackConsumer c = empty.consume();
    EXPECT_EQ(c.poll_finished(Waiter::noop())->value(), 0u);
    EXPECT_FALSE(c.poll_recv_group(Waiter::noop())->value().has_value());
    EXPECT_EQ(empty.finish().error(), Error(Error::Kind::Closed));

    TrackProducer t = TrackProducer::make({"t", 0});
    ASSERT_TRUE(t.create_group({4}));
    EXPECT_EQ(t.finish_at(3).error(), Error(Error::Kind::Closed));
    ASSERT_TRUE(t.finish_at(4));
    EXPECT_EQ(t.append_group().error(), Error(Error::Kind::Closed));
    ASSERT_TRUE(t.create_group({2}));  // below final and not held
    TrackConsumer r = t.consume();
    EXPECT_FALSE(r.poll_get_group(Waiter::noop(), 1).has_value());       // below final, not held: waits
    EXPECT_FALSE(r.poll_get_group(Waiter::noop(), 5)->value().has_value());  // at/above final: end
    // Dropping the last producer after finish keeps the groups readable.
    t = TrackProducer();
    EXPECT_EQ(seqOf(r.poll_recv_group(Waiter::noop())), 4u);
    EXPECT_EQ(seqOf(r.poll_recv_group(Waiter::noop())), 2u);
    EXPECT_FALSE(r.poll_recv_group(Waiter::noop())->value().has_value());
}

TEST(Track, DropBeforeFinishAndAbort) {
    TrackProducer t = TrackProducer::make({"t", 0});
    ASSERT_TRUE(t.append_group());
    TrackConsumer c = t.consume();
    (void)c.poll_recv_group(Waiter::noop());
    CountedWaiter w;
    EXPECT_FALSE(c.poll_recv_group(w.waiter).has_value());
    t = TrackProducer();
    EXPECT_EQ(w.wakes(), 1);
    EXPECT_EQ(c.poll_recv_group(Waiter::noop())->error(), Error(Error::Kind::Dropped));

    TrackProducer a = TrackProducer::make({"a", 0});
    TrackConsumer d = a.consume();
    ASSERT_TRUE(a.abort(Error::app(3)));
    EXPECT_EQ(a.abort(Error(Error::Kind::Cancel)).error(), Error::app(3));
    EXPECT_EQ(d.poll_recv_group(Waiter::noop())->error(), Error::app(3));
    EXPECT_EQ(a.append_group().error(), Error::app(3));
}

TEST(Track, ReadFramePassesOverAGroupWhoseFirstFrameIsIncomplete) {
    TrackProducer t = TrackProducer::make({"t", 0});
    TrackConsumer c = t.consume();
    auto g7 = t.create_group({7});
    auto f7 = g7->create_frame(4);
    ASSERT_TRUE(f7->write(bytes("ab")));
    auto g8 = t.create_group({8});
    ASSERT_TRUE(g8->write_frame(bytes("eight")));
    EXPECT_EQ(c.poll_read_frame(Waiter::noop())->value()->view(), "eight");
    ASSERT_TRUE(f7->write(bytes("cd")));
    EXPECT_FALSE(c.poll_read_frame(Waiter::noop()).has_value());

    // With every producer gone, incomplete first frames end in Dropped.
    TrackProducer u = TrackProducer::make({"u", 0});
    TrackConsumer d = u.consume();
    auto g = u.append_group();
    auto f = g->create_frame(3);
    u = TrackProducer();
    EXPECT_EQ(d.poll_read_frame(Waiter::noop())->error(), Error(Error::Kind::Dropped));
}

TEST(Track, HundredConcurrentReadersAndALateJoinerAllSeeTheEnd) {
    transport::rt::Runtime rt;
    TrackProducer t = TrackProducer::make({"t", 0});
    std::vector<TrackConsumer> consumers;
    for (int i = 0; i < 100; ++i) consumers.push_back(t.consume());
    auto received = std::make_shared<std::vector<int>>(100, 0);
    auto ended = std::make_shared<int>(0);
    rt.block_on([&]() -> transport::rt::Task<void> {
        for (int i = 0; i < 100; ++i) {
            transport::rt::spawn([](TrackConsumer c, std::shared_ptr<std::vector<int>> got, std::shared_ptr<int> end,
                                    int slot) -> transport::rt::Task<void> {
                for (;;) {
                    auto g = co_await c.next_group();
                    if (!g.ok() || !g.value()) break;
                    auto f = co_await g.value()->read_frame();
                    if (f.ok() && f.value()) (*got)[slot] += 1;
                }
                *end += 1;
            }(std::move(consumers[i]), received, ended, i));
        }
        co_return;
    }());
    rt.runUntilIdle();
    EXPECT_EQ(rt.liveTasks(), 100u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.write_frame(bytes("frame")));
        rt.runUntilIdle();
    }
    TrackConsumer late = t.consume();
    ASSERT_TRUE(t.finish());
    rt.runUntilIdle();
    EXPECT_EQ(*ended, 100);
    EXPECT_EQ(rt.liveTasks(), 0u);
    for (int n : *received) EXPECT_EQ(n, 3);
    // The late joiner starts at the live edge: the newest held groups, then the end.
    int late_groups = 0;
    for (;;) {
        auto g = late.poll_recv_group(Waiter::noop());
        ASSERT_TRUE(g && g->ok());
        if (!g->value()) break;
        ++late_groups;
    }
    EXPECT_EQ(late_groups, 3);
}

TEST(Track, WeakConsumeWakesAWriterWaitingForUse) {
    TrackProducer t = TrackProducer::make({"t", 0});
    TrackWeak weak = t.weak();
    transport::rt::Runtime rt;
    auto used = std::make_shared<bool>(false);
    rt.block_on([&]() -> transport::rt::Task<void> {
        transport::rt::spawn([](TrackProducer p, std::shared_ptr<bool> flag) -> transport::rt::Task<void> {
            auto s = co_await p.used();
            *flag = s.ok();
        }(t.clone(), used));
        co_return;
    }());
    rt.runUntilIdle();
    EXPECT_FALSE(*used);
    TrackConsumer c = weak.consume();
    rt.runUntilIdle();
    EXPECT_TRUE(*used);
}
