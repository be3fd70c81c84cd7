#include "transport/zazudezu/waiter.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zazudezu {

namespace {
class NoopWaker final : public Waker {
public:
    void wake() override {}
};
}  // namespace

Waiter::Waiter(std::shared_ptr<Waker> waker) : record_(std::make_shared<Record>(Record{std::move(waker)})) {}

Waiter Waiter::noop() { return Waiter(std::make_shared<NoopWaker>()); }

void Waiter::registerIn(WaiterList& list) const { list.registerWaiter(*this); }

WaiterList::WaiterList(WaiterList&& o) noexcept { *this = std::move(o); }

WaiterList& WaiterList::operator=(WaiterList&& o) noexcept {
    if (this == &o) return *this;
    for (size_t i = 0; i < kInline; ++i) inline_[i] = std::move(o.inline_[i]);
    heap_ = std::move(o.heap_);
    o.heap_.clear();
    len_ = std::exchange(o.len_, 0);
    cursor_ = std::exchange(o.cursor_, 0);
    return *this;
}

void WaiterList::append(Entry e) {
    if (heap_.empty() && len_ == kInline) {
        // Move to heap storage: next power of two above the current length.
        size_t cap = 1;
        while (cap <= len_) cap <<= 1;
        heap_.resize(cap);
        for (size_t i = 0; i < len_; ++i) heap_[i] = std::move(inline_[i]);
    } else if (!heap_.empty() && len_ == heap_.size()) {
        heap_.resize(heap_.size() * 2);
    }
    at(len_) = std::move(e);
    ++len_;
}

void WaiterList::registerWaiter(const Waiter& w) {
    Entry e = w.record_;
    if (len_ == 0) {
        append(std::move(e));
        return;
    }
    if (cursor_ >= len_) {
        std::fputs("waiter list cursor out of range\n", stderr);
        std::abort();
    }
    if (at(cursor_).expired()) {
        at(cursor_) = std::move(e);
        return;
    }
    cursor_ = (cursor_ + 1) % len_;
    if (len_ == 1) {
        append(std::move(e));
        return;
    }
    if (at(cursor_).expired()) {
        at(cursor_) = std::move(e);
        return;
    }
    cursor_ = (cursor_ + 1) % len_;
    append(std::move(e));
}

void WaiterList::wake() {
    size_t n = len_;
    len_ = 0;
    cursor_ = 0;
    for (size_t i = 0; i < n; ++i) {
        Entry e = std::move(at(i));
        at(i).reset();
        if (auto rec = e.lock()) {
            if (rec->waker) rec->waker->wake();
        }
    }
}

}  // namespace zazudezu
