#include "transport/rez-adu/lite/priority.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "transport/zazudezu/poison.h"

namespace rez_adu::lite::priority {

namespace {
struct Item {
    uint64_t sequence;
    uint8_t priority;
    uint64_t id;
};

bool moreUrgent(const Item& a, const Item& b) {
    return a.priority > b.priority || (a.priority == b.priority && a.sequence > b.sequence);
}
bool equalKeyed(const Item& a, const Item& b) { return a.priority == b.priority && a.sequence == b.sequence; }
// Heap order: the most urgent item at the front.
bool lessUrgent(const Item& a, const Item& b) { return moreUrgent(b, a); }

[[noreturn]] void invariant(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
}  // namespace

struct QueueState {
    struct Location {
        bool inTop = false;
        size_t index = 0;
        transport::rt::WatchSender<uint8_t> cell;
    };
    zazudezu::PoisonMutex mutex{"called `Result::unwrap()` on an `Err` value"};  // guards all below
    std::vector<Item> top;
    std::vector<Item> overflow;  // a heap by lessUrgent
    std::unordered_map<uint64_t, Location> indexes;
    uint64_t nextId = 0;

    Location& loc(uint64_t id) {
        auto it = indexes.find(id);
        if (it == indexes.end()) invariant("item not in indexes");
        return it->second;
    }
    void setTop(size_t i) {
        Location& l = loc(top[i].id);
        l.inTop = true;
        l.index = i;
        l.cell.send_if_changed(static_cast<uint8_t>(i));
    }
    void renumber(size_t from) {
        for (size_t i = from; i < top.size(); ++i) setTop(i);
    }
    void pushOverflow(const Item& item) {
        Location& l = loc(item.id);
        l.inTop = false;
        l.cell.send_if_changed(255);
        overflow.push_back(item);
        std::push_heap(overflow.begin(), overflow.end(), lessUrgent);
    }
    Item popOverflow() {
        std::pop_heap(overflow.begin(), overflow.end(), lessUrgent);
        Item it = overflow.back();
        overflow.pop_back();
        return it;
    }
    size_t insertionIndex(const Item& item) const {
        size_t n = top.size();
        if (n == 0) return 0;
        size_t base = 0;
        size_t size = n;
        while (size > 1) {
            size_t half = size / 2;
            size_t mid = base + half;
            if (!moreUrgent(item, top[mid])) base = mid;
            size -= half;
        }
        if (equalKeyed(item, top[base])) return base;
        return moreUrgent(item, top[base]) ? base : base + 1;
    }
    void insertTop(const Item& item) {
        size_t i = insertionIndex(item);
        top.insert(top.begin() + static_cast<ptrdiff_t>(i), item);
        renumber(i);
    }
    void place(const Item& item) {
        if (top.size() < PriorityQueue::kTop) {
            if (!overflow.empty() && moreUrgent(overflow.front(), item)) {
                Item best = popOverflow();
                pushOverflow(item);
                insertTop(best);
            } else {
                insertTop(item);
            }
            return;
        }
        const Item& last = top.back();
        if (!moreUrgent(last, item)) {
            Item demoted = last;
            top.pop_back();
            pushOverflow(demoted);
            insertTop(item);
        } else {
            pushOverflow(item);
        }
    }
    Item removeItem(uint64_t id) {
        Location& l = loc(id);
        if (l.inTop) {
            size_t t = l.index;
            Item it = top[t];
            top.erase(top.begin() + static_cast<ptrdiff_t>(t));
            renumber(t);
            return it;
        }
        std::vector<Item> old;
        old.swap(overflow);
        std::optional<Item> removed;
        for (const Item& it : old) {
            if (!removed && it.id == id) {
                removed = it;
                continue;
            }
            overflow.push_back(it);
            std::push_heap(overflow.begin(), overflow.end(), lessUrgent);
        }
        if (!removed) invariant("item not found in overflow heap");
        return *removed;
    }
};

PriorityQueue::PriorityQueue() : state_(std::make_shared<QueueState>()) {}

PriorityHandle PriorityQueue::insert(uint64_t sequence, uint8_t priority) {
    zazudezu::PoisonLock g(state_->mutex);
    uint64_t id = state_->nextId++;
    auto [sender, receiver] = transport::rt::watch_channel<uint8_t>(255);
    state_->indexes.insert_or_assign(id, QueueState::Location{false, 0, std::move(sender)});
    state_->place(Item{sequence, priority, id});
    return PriorityHandle(std::move(receiver), state_, id, sequence, priority);
}

uint8_t PriorityHandle::current() { return position_.borrow_and_update(); }

void PriorityHandle::set_track(uint8_t priority) {
    if (priority == priority_) return;
    priority_ = priority;
    zazudezu::PoisonLock g(queue_->mutex);
    queue_->removeItem(id_);
    queue_->place(Item{sequence_, priority, id_});
}

void PriorityHandle::release() {
    if (!queue_) return;
    std::optional<transport::rt::WatchSender<uint8_t>> cell;
    zazudezu::PoisonLock g(queue_->mutex);
    QueueState& q = *queue_;
    bool wasTop = q.loc(id_).inTop;
    q.removeItem(id_);
    auto it = q.indexes.find(id_);
    cell.emplace(std::move(it->second.cell));
    q.indexes.erase(it);
    if (wasTop && !q.overflow.empty()) {
        Item best = q.popOverflow();
        q.top.push_back(best);
        q.setTop(q.top.size() - 1);
    }
    g.unlock();
    queue_.reset();
}

PriorityHandle& PriorityHandle::operator=(PriorityHandle&& o) noexcept {
    if (this != &o) {
        release();
        position_ = std::move(o.position_);
        queue_ = std::move(o.queue_);
        id_ = o.id_;
        sequence_ = o.sequence_;
        priority_ = o.priority_;
    }
    return *this;
}

PriorityHandle::~PriorityHandle() { release(); }

}  // namespace rez_adu::lite::priority
