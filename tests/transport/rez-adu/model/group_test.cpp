#include "transport/rez-adu/model/group.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"

using namespace rez_adu::model::group;
using fc_transport_test::CountedWaiter;
using rez_adu::Error;
using zazudezu::Waiter;

namespace {
SharedBytes bytes(std::string_view s) { return SharedBytes::copyOf(s); }
}  // namespace

TEST(Group, WindowDropsOldestFramesAndReadersGetCacheFull) {
    GroupProducer g = GroupProducer::make(0);
    for (int i = 0; i < 1025; ++i) ASSERT_TRUE(g.write_frame(bytes("x")));
    EXPECT_EQ(g.frame_count(), 1025u);
    GroupConsumer c = g.consume();
    EXPECT_EQ(c.poll_next_frame(Waiter::noop())->error(), Error(Error::Kind::CacheFull));

    GroupProducer h = GroupProducer::make(1);
    auto big = h.create_frame(40000000);  // accepted, then dropped at once
    ASSERT_TRUE(big);
    EXPECT_EQ(h.frame_count(), 1u);
    EXPECT_EQ(h.consume().poll_next_frame(Waiter::noop())->error(), Error(Error::Kind::CacheFull));
    EXPECT_TRUE(h.create_frame(67108864));
    EXPECT_EQ(h.create_frame(67108865).error(), Error(Error::Kind::ProtocolViolation));
}

TEST(Group, FinishedGroupServesFramesThenEndEvenWithoutProducers) {
    GroupProducer g = GroupProducer::make(3);
    ASSERT_TRUE(g.write_frame(bytes("one")));
    ASSERT_TRUE(g.write_frame(bytes("two")));
    ASSERT_TRUE(g.finish());
    EXPECT_EQ(g.append_frame(rez_adu::model::frame::FrameProducer::make(1)).error(), Error(Error::Kind::Closed));
    GroupConsumer c = g.consume();
    g = GroupProducer();
    EXPECT_EQ(c.poll_read_frame(Waiter::noop())->value()->view(), "one");
    EXPECT_EQ(c.poll_read_frame(Waiter::noop())->value()->view(), "two");
    EXPECT_FALSE(c.poll_read_frame(Waiter::noop())->value().has_value());
    EXPECT_EQ(c.poll_finished(Waiter::noop())->value(), 2u);
}

TEST(Group, ReaderWaitsOnTheFrameNotOnLaterAppends) {
    GroupProducer g = GroupProducer::make(0);
    auto f = g.create_frame(2);
    GroupConsumer c = g.consume();
    CountedWaiter w;
    EXPECT_FALSE(c.poll_read_frame(w.waiter).has_value());
    ASSERT_TRUE(g.write_frame(bytes("later")));
    EXPECT_EQ(w.wakes(), 0);
    ASSERT_TRUE(f->write(bytes("ab")));
    EXPECT_EQ(w.wakes(), 1);
    EXPECT_EQ(c.poll_read_frame(w.waiter)->value()->view(), "ab");
    EXPECT_EQ(c.poll_read_frame(w.waiter)->value()->view(), "later");
}

TEST(Group, UnfinishedGroupHeldByACopyStaysOpenUntilTheCopyGoes) {
    GroupProducer g = GroupProducer::make(0);
    GroupProducer held = g.clone();  // as a track holds it
    ASSERT_TRUE(g.write_frame(bytes("a")));
    GroupConsumer c = g.consume();
    g = GroupProducer();
    EXPECT_EQ(c.poll_read_frame(Waiter::noop())->value()->view(), "a");
    CountedWaiter w;
    EXPECT_FALSE(c.poll_read_frame(w.waiter).has_value());
    held = GroupProducer();
    EXPECT_EQ(w.wakes(), 1);
    EXPECT_EQ(c.poll_read_frame(w.waiter)->error(), Error(Error::Kind::Dropped));
}

TEST(Group, AbortKeepsTheDroppedCountAndReportsTheError) {
    GroupProducer g = GroupProducer::make(0);
    for (int i = 0; i < 1030; ++i) ASSERT_TRUE(g.write_frame(bytes("x")));
    ASSERT_TRUE(g.abort(Error(Error::Kind::Old)));
    EXPECT_EQ(g.frame_count(), 6u);
    EXPECT_EQ(g.finish().error(), Error(Error::Kind::Old));
    GroupConsumer c = g.consume();
    EXPECT_EQ(c.poll_get_frame(Waiter::noop(), 6)->error(), Error(Error::Kind::Old));
}
