#include "transport/zazudezu/cell.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"

using fc_transport_test::CountedWaiter;
using namespace zazudezu;

namespace {
struct Payload {
    int value = 0;
};
using P = Producer<Payload>;
}  // namespace

TEST(Cell, ProducerDropsCloseOnlyOnTheLastAndWakeOnce) {
    P p = P::make();
    P copy = p.clone();
    CountedWaiter w;
    auto c = p.consume();
    EXPECT_FALSE(c.poll_closed(w.waiter).has_value());
    copy.reset();
    EXPECT_EQ(w.wakes(), 0);
    EXPECT_FALSE(c.is_closed());
    p.reset();
    EXPECT_EQ(w.wakes(), 1);
    EXPECT_TRUE(c.is_closed());
    // The check finds nothing on a closed cell: the closed guard comes back.
    auto r = c.poll(w.waiter, [](const Payload&) -> std::optional<int> { return std::nullopt; });
    EXPECT_EQ(r.state, decltype(r)::State::Closed);
}

TEST(Cell, CloseThenLastProducerWakesNobodyTwice) {
    P p = P::make();
    auto c = p.consume();
    CountedWaiter w;
    (void)c.poll_closed(w.waiter);
    p.write().close();
    EXPECT_EQ(w.wakes(), 1);
    (void)c.poll_closed(w.waiter);  // ready now, nothing registered
    p.reset();
    EXPECT_EQ(w.wakes(), 1);
}

TEST(Cell, FirstConsumerAndLastConsumerWakeUsedAndUnusedWaits) {
    P p = P::make();
    CountedWaiter used;
    EXPECT_FALSE(p.poll_used(used.waiter).has_value());
    auto c = p.consume();
    EXPECT_EQ(used.wakes(), 1);
    CountedWaiter unused;
    EXPECT_FALSE(p.poll_unused(unused.waiter).has_value());
    auto c2 = c.clone();  // a copy wakes nobody
    EXPECT_EQ(unused.wakes(), 0);
    c2.reset();
    EXPECT_EQ(unused.wakes(), 0);
    c.reset();
    EXPECT_EQ(unused.wakes(), 1);
    EXPECT_EQ(p.poll_unused(unused.waiter), UseResult::Ready);
}

TEST(Cell, UnusedOnAClosedCellDiffersBetweenProducerAndWeak) {
    P p = P::make();
    auto weak = p.weak();
    P other = p.clone();
    p.write().close();
    EXPECT_EQ(other.poll_unused(Waiter::noop()), UseResult::Closed);
    EXPECT_EQ(weak.poll_unused(Waiter::noop()), UseResult::Ready);
    size_t before = weak.producerCount();
    EXPECT_FALSE(weak.produce().has_value());
    EXPECT_EQ(weak.producerCount(), before);
}

TEST(Cell, MutWakesOnlyAfterAWrite) {
    P p = P::make();
    auto c = p.consume();
    CountedWaiter w;
    auto check = [](const Payload& s) -> std::optional<int> {
        if (s.value > 0) return s.value;
        return std::nullopt;
    };
    EXPECT_EQ(c.poll(w.waiter, check).state, (CellPoll<int, Ref<Payload>>::State::Pending));
    { auto m = p.write(); EXPECT_EQ(m.read().value, 0); }
    EXPECT_EQ(w.wakes(), 0);
    { auto m = p.write(); m->value = 3; }
    EXPECT_EQ(w.wakes(), 1);
    auto r = c.poll(w.waiter, check);
    ASSERT_EQ(r.state, (CellPoll<int, Ref<Payload>>::State::Ready));
    EXPECT_EQ(*r.value, 3);
}

TEST(Cell, ProducerPollThatWritesWakesOthersButNotItself) {
    P p = P::make();
    CountedWaiter other, self;
    auto c = p.consume();
    (void)c.poll_closed(other.waiter);
    auto r = p.poll(self.waiter, [](Mut<Payload>& m) -> std::optional<int> {
        m->value += 1;
        return std::nullopt;
    });
    EXPECT_EQ(r.state, (CellPoll<int, Mut<Payload>>::State::Pending));
    EXPECT_EQ(other.wakes(), 1);
    EXPECT_EQ(self.wakes(), 0);
    { auto m = p.write(); m->value = 9; }
    EXPECT_EQ(self.wakes(), 1);  // still registered
}

TEST(CellDeathTest, PoisonedLockIsFatal) {
    // Any later lock of the cell, even the last producer's drop, is fatal.
    EXPECT_DEATH(
        {
            P p = P::make();
            try {
                auto m = p.write();
                m->value = 1;
                throw std::runtime_error("fail while holding the lock");
            } catch (const std::runtime_error&) {
            }
            auto r = p.read();
        },
        "mutex poisoned");
}
