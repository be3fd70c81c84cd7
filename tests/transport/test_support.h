#pragma once
#include <atomic>
#include <memory>

#include "transport/zazudezu/waiter.h"

namespace fc_transport_test {

// A waker that counts how often it was woken.
class CountingWaker final : public zazudezu::Waker {
public:
    void wake() override { ++count; }
    std::atomic<int> count{0};
};

struct CountedWaiter {
    std::shared_ptr<CountingWaker> waker = std::make_shared<CountingWaker>();
    zazudezu::Waiter waiter{waker};
    int wakes() const { return waker->count.load(); }
};

}  // namespace fc_transport_test
