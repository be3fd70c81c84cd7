#include "transport/rez-adu/model/broadcast.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"
#include "transport/runtime/runtime.h"

using namespace rez_adu::model::broadcast;
using rez_adu::Error;
using zazudezu::Waiter;

namespace {
struct Fixture : ::testing::Test {
    transport::rt::Runtime rt;
    // Runs `f` on the runtime thread (subscribe_track may spawn).
    template <class F>
    auto onRuntime(F f) {
        std::optional<decltype(f())> out;
        rt.block_on([&]() -> transport::rt::Task<void> {
            out.emplace(f());
            co_return;
        }());
        return std::move(*out);
    }
};
using BroadcastTest = Fixture;
}  // namespace

TEST_F(BroadcastTest, CreateInsertRemoveAndUniqueNames) {
    BroadcastProducer b = BroadcastProducer::make({});
    auto t1 = b.create_track({"video", 1});
    ASSERT_TRUE(t1);
    EXPECT_EQ(b.create_track({"video", 2}).error(), Error(Error::Kind::Duplicate));
    EXPECT_TRUE(t1->append_group());
    ASSERT_TRUE(b.create_track({"0.json", 0}));
    ASSERT_TRUE(b.create_track({"2.json", 0}));
    EXPECT_EQ(b.unique_track(".json")->name(), "1.json");
    EXPECT_EQ(b.remove_track("nope").error(), Error(Error::Kind::NotFound));
    ASSERT_TRUE(b.remove_track("video"));
    auto other = TrackProducer::make({"cat", 0});
    ASSERT_TRUE(b.insert_track(other.consume()));
    EXPECT_EQ(b.insert_track(other.consume()).error(), Error(Error::Kind::Duplicate));

    BroadcastConsumer c = b.consume();
    auto s1 = onRuntime([&] { return c.subscribe_track({"cat", 0}); });
    auto s2 = onRuntime([&] { return c.subscribe_track({"cat", 0}); });
    ASSERT_TRUE(s1 && s2);
    EXPECT_TRUE(s1->sameTrack(*s2));
    EXPECT_EQ(onRuntime([&] { return c.subscribe_track({"unknown", 0}); }).error(), Error(Error::Kind::NotFound));
}

TEST_F(BroadcastTest, RequestsAreServedNewestFirstAndCleanedUpWhenUnused) {
    BroadcastProducer b = BroadcastProducer::make({});
    BroadcastDynamic d = b.dynamic();
    BroadcastConsumer c = b.consume();
    auto a = onRuntime([&] { return c.subscribe_track({"A", 0}); });
    auto bb = onRuntime([&] { return c.subscribe_track({"B", 0}); });
    ASSERT_TRUE(a && bb);
    auto first = d.poll_requested_track(Waiter::noop());
    auto second = d.poll_requested_track(Waiter::noop());
    ASSERT_TRUE(first && first->ok() && second && second->ok());
    EXPECT_EQ(first->value().name(), "B");
    EXPECT_EQ(second->value().name(), "A");
    // The handler's frames reach the subscriber.
    ASSERT_TRUE(first->value().write_frame(transport::bytes::SharedBytes::copyOf("hi")));
    EXPECT_EQ(bb->poll_read_frame(Waiter::noop())->value()->view(), "hi");
    // Releasing the last consumer removes the name; a new subscription requests again.
    bb = rez_adu::Err{Error(Error::Kind::Cancel)};
    rt.runUntilIdle();
    EXPECT_EQ(b.create_track({"B", 0}).ok(), true);
    EXPECT_EQ(rt.liveTasks(), 1u);  // A's clean-up still waits
    a = rez_adu::Err{Error(Error::Kind::Cancel)};
    rt.runUntilIdle();
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST_F(BroadcastTest, AbortEndsRequestsAndEveryWaiter) {
    BroadcastProducer b = BroadcastProducer::make({});
    BroadcastDynamic d = b.dynamic();
    BroadcastConsumer c = b.consume();
    auto req = onRuntime([&] { return c.subscribe_track({"x", 0}); });
    auto closedReason = std::make_shared<std::optional<Error>>();
    rt.block_on([&]() -> transport::rt::Task<void> {
        transport::rt::spawn([](BroadcastConsumer bc, std::shared_ptr<std::optional<Error>> out) -> transport::rt::Task<void> {
            *out = co_await bc.closed();
        }(c.clone(), closedReason));
        co_return;
    }());
    rt.runUntilIdle();
    ASSERT_TRUE(b.abort(Error::app(9)));
    rt.runUntilIdle();
    ASSERT_TRUE(closedReason->has_value());
    EXPECT_EQ(**closedReason, Error::app(9));
    EXPECT_EQ(req->poll_recv_group(Waiter::noop())->error(), Error::app(9));
    EXPECT_EQ(onRuntime([&] { return c.subscribe_track({"y", 0}); }).error(), Error::app(9));
    EXPECT_EQ(b.abort(Error(Error::Kind::Cancel)).error(), Error::app(9));
    req = rez_adu::Err{Error(Error::Kind::Cancel)};
    rt.runUntilIdle();
    EXPECT_EQ(rt.liveTasks(), 0u);
}

TEST_F(BroadcastTest, LastDynamicHandlerCancelsRequestsAndLastProducerCloses) {
    BroadcastProducer b = BroadcastProducer::make({});
    BroadcastDynamic d1 = b.dynamic();
    BroadcastDynamic d2 = d1.clone();
    BroadcastConsumer c = b.consume();
    auto req = onRuntime([&] { return c.subscribe_track({"x", 0}); });
    d1 = BroadcastDynamic();
    EXPECT_FALSE(req->poll_recv_group(Waiter::noop()).has_value());  // still pending
    d2 = BroadcastDynamic();
    EXPECT_EQ(req->poll_recv_group(Waiter::noop())->error(), Error(Error::Kind::Cancel));
    EXPECT_EQ(onRuntime([&] { return c.subscribe_track({"z", 0}); }).error(), Error(Error::Kind::NotFound));
    b = BroadcastProducer();
    EXPECT_TRUE(c.is_closed());
    auto reason = rt.block_on([&]() -> transport::rt::Task<std::optional<Error>> { co_return co_await c.closed(); }());
    EXPECT_EQ(reason, Error(Error::Kind::Dropped));
    BroadcastConsumer copy = c.clone();
    EXPECT_TRUE(copy.is_clone(c));
    EXPECT_FALSE(copy.is_clone(BroadcastProducer::make({}).consume()));
}
