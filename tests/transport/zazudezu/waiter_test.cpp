#include "transport/zazudezu/waiter.h"

#include <gtest/gtest.h>

#include "tests/transport/test_support.h"

using fc_transport_test::CountedWaiter;
using zazudezu::Waiter;
using zazudezu::WaiterList;

TEST(WaiterList, RegistrationProbesTwoEntriesAndReusesDeadOnes) {
    WaiterList list;
    CountedWaiter a;
    list.registerWaiter(a.waiter);
    EXPECT_EQ(list.len(), 1u);
    EXPECT_EQ(list.cursor(), 0u);

    CountedWaiter b;
    list.registerWaiter(b.waiter);  // one live entry: append, cursor wraps to 0
    EXPECT_EQ(list.len(), 2u);
    EXPECT_EQ(list.cursor(), 0u);

    {
        CountedWaiter dead;
        list.registerWaiter(dead.waiter);  // both probed alive: append
    }
    EXPECT_EQ(list.len(), 3u);
    EXPECT_EQ(list.cursor(), 0u);  // two places further, modulo the old length
    CountedWaiter c;
    list.registerWaiter(c.waiter);  // a and b alive: append, cursor on the dead entry
    EXPECT_EQ(list.len(), 4u);
    EXPECT_EQ(list.cursor(), 2u);
    CountedWaiter d;
    list.registerWaiter(d.waiter);  // entry at cursor is dead: reused in place
    EXPECT_EQ(list.len(), 4u);
    EXPECT_EQ(list.cursor(), 2u);

    list.wake();
    EXPECT_EQ(a.wakes(), 1);
    EXPECT_EQ(b.wakes(), 1);
    EXPECT_EQ(c.wakes(), 1);
    EXPECT_EQ(d.wakes(), 1);
    EXPECT_EQ(list.len(), 0u);
    EXPECT_EQ(list.cursor(), 0u);
    list.registerWaiter(a.waiter);
    list.wake();
    EXPECT_EQ(a.wakes(), 2);
}

TEST(WaiterList, ThirtyThirdLiveRegistrationMovesToHeap) {
    WaiterList list;
    std::vector<CountedWaiter> ws(33);
    for (size_t i = 0; i < 32; ++i) list.registerWaiter(ws[i].waiter);
    EXPECT_FALSE(list.onHeap());
    list.registerWaiter(ws[32].waiter);
    EXPECT_TRUE(list.onHeap());
    EXPECT_EQ(list.heapCapacity(), 64u);
    list.wake();
    for (auto& w : ws) EXPECT_EQ(w.wakes(), 1);
}

TEST(WaiterList, ReleasedAndNoopWaitersAreHarmless) {
    WaiterList list;
    auto w = std::make_unique<CountedWaiter>();
    auto waker = w->waker;
    list.registerWaiter(w->waiter);
    w.reset();
    list.registerWaiter(Waiter::noop());
    list.wake();
    EXPECT_EQ(waker->count, 0);
}
