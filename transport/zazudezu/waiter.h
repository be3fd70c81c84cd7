#pragma once
// One task's wake-up registration (Waiter) and the list of them kept inside
// each shared state cell (WaiterList). Lists hold weak references only, so a
// task that stops waiting needs no deregistration.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zazudezu {

// The runtime's wake-up handle. wake() may be called from any thread and any
// number of times.
class Waker {
public:
    virtual ~Waker() = default;
    virtual void wake() = 0;
};

class WaiterList;

class Waiter {
public:
    explicit Waiter(std::shared_ptr<Waker> waker);
    static Waiter noop();
    void registerIn(WaiterList& list) const;
    long strongCount() const { return record_.use_count(); }

private:
    friend class WaiterList;
    struct Record {
        std::shared_ptr<Waker> waker;
    };
    std::shared_ptr<Record> record_;
};

class WaiterList {
public:
    static constexpr size_t kInline = 32;
    WaiterList() = default;
    WaiterList(WaiterList&& o) noexcept;
    WaiterList& operator=(WaiterList&& o) noexcept;
    WaiterList(const WaiterList&) = delete;
    WaiterList& operator=(const WaiterList&) = delete;

    void registerWaiter(const Waiter& w);
    // Wakes every waiter still alive and empties the list.
    void wake();

    size_t len() const { return len_; }
    size_t cursor() const { return cursor_; }
    bool onHeap() const { return !heap_.empty(); }
    size_t heapCapacity() const { return heap_.size(); }
    std::string debug() const { return "WaiterList { len: " + std::to_string(len_) + " }"; }

private:
    using Entry = std::weak_ptr<Waiter::Record>;
    Entry& at(size_t i) { return heap_.empty() ? inline_[i] : heap_[i]; }
    void append(Entry e);

    std::array<Entry, kInline> inline_{};
    std::vector<Entry> heap_;  // used once the list outgrows its inline slots
    size_t len_ = 0;
    size_t cursor_ = 0;
};

}  // namespace zazudezu
