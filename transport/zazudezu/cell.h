#pragma once
// The shared state cell: a payload behind a lock, shared by counted Producer
// and Consumer handles and uncounted Weak handles, with a WaiterList of the
// tasks waiting for its next change. It never reads the payload itself.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "transport/zazudezu/waiter.h"

namespace zazudezu {

// A poll result: a value when ready, nothing when pending.
template <class T>
using Poll = std::optional<T>;

[[noreturn]] inline void fatalPoisoned() {
    std::fputs("mutex poisoned\n", stderr);
    std::abort();
}

template <class T>
struct Cell {
    template <class... A>
    explicit Cell(A&&... a) : value(std::forward<A>(a)...) {}
    std::mutex lock;
    bool poisoned = false;
    T value;
    WaiterList waiters;
    bool closed = false;
    std::atomic<size_t> producers{1};
    std::atomic<size_t> consumers{0};

    std::unique_lock<std::mutex> acquire() {
        std::unique_lock<std::mutex> g(lock);
        if (poisoned) fatalPoisoned();
        return g;
    }
    // Moves the list out and wakes it once `g` is released.
    static void notify(std::unique_lock<std::mutex>& g, WaiterList& list) {
        WaiterList moved = std::move(list);
        g.unlock();
        moved.wake();
    }
};

// Sets the poisoned flag when an exception leaves the scope holding the lock.
template <class T>
class PoisonGuard {
public:
    PoisonGuard() = default;
    explicit PoisonGuard(Cell<T>* c) : cell_(c), uncaught_(std::uncaught_exceptions()) {}
    void check(bool locked) {
        if (cell_ && locked && std::uncaught_exceptions() > uncaught_) cell_->poisoned = true;
    }
    Cell<T>* cell_ = nullptr;
    int uncaught_ = 0;
};

// Read-only guard; releasing it wakes nobody.
template <class T>
class Ref {
public:
    explicit Ref(Cell<T>* c) : g_(c->acquire()), p_(c) {}
    Ref(Ref&&) noexcept = default;
    Ref& operator=(Ref&&) noexcept = default;
    ~Ref() { p_.check(g_.owns_lock()); }
    const T& operator*() const { return p_.cell_->value; }
    const T* operator->() const { return &p_.cell_->value; }
    bool closed() const { return p_.cell_->closed; }

private:
    std::unique_lock<std::mutex> g_;
    PoisonGuard<T> p_;
};

// Read/write guard. A write access marks it modified; releasing a modified
// guard wakes every waiter after the lock is released. On a closed cell it
// only serves reads (the payload's error, typically).
template <class T>
class Mut {
public:
    explicit Mut(Cell<T>* c) : g_(c->acquire()), p_(c) {}
    Mut(Mut&& o) noexcept : g_(std::move(o.g_)), p_(o.p_), modified_(std::exchange(o.modified_, false)) {}
    Mut& operator=(Mut&&) = delete;
    ~Mut() { release(); }

    bool closed() const { return p_.cell_->closed; }
    const T& read() const { return p_.cell_->value; }
    T& get() { modified_ = true; return p_.cell_->value; }
    T* operator->() { return &get(); }
    bool modified() const { return modified_; }
    void clearModified() { modified_ = false; }
    // Closes the cell and ends the guard, waking every waiter.
    void close() {
        p_.cell_->closed = true;
        modified_ = true;
        release();
    }
    // Moves the waiter list out, registers `w` alone in the emptied list and
    // wakes the moved-out waiters after unlocking: a writer that found no
    // work wakes everybody else but not itself.
    void parkExcludingSelf(const Waiter& w) {
        WaiterList moved = std::move(p_.cell_->waiters);
        p_.cell_->waiters.registerWaiter(w);
        modified_ = false;
        p_.check(true);
        g_.unlock();
        moved.wake();
    }
    void registerWaiter(const Waiter& w) { p_.cell_->waiters.registerWaiter(w); }
    void release() {
        if (!g_.owns_lock()) return;
        p_.check(true);
        if (modified_) {
            modified_ = false;
            Cell<T>::notify(g_, p_.cell_->waiters);
        } else {
            g_.unlock();
        }
    }

private:
    std::unique_lock<std::mutex> g_;
    PoisonGuard<T> p_;
    bool modified_ = false;
};

// What a poll of the cell gives: ready with a value, closed with the guard
// still held (so the caller can read the final payload), or pending.
template <class R, class G>
struct CellPoll {
    enum class State { Ready, Closed, Pending } state;
    std::optional<R> value;
    std::optional<G> guard;
    static CellPoll ready(R r) { return {State::Ready, std::move(r), std::nullopt}; }
    static CellPoll closedWith(G g) { return {State::Closed, std::nullopt, std::move(g)}; }
    static CellPoll pending() { return {State::Pending, std::nullopt, std::nullopt}; }
};

enum class UseResult { Ready, Closed };

template <class T>
class Consumer;
template <class T>
class Weak;

namespace detail {
template <class T>
void wakeAll(Cell<T>* c) {
    auto g = c->acquire();
    Cell<T>::notify(g, c->waiters);
}
template <class T>
void addConsumer(Cell<T>* c) {
    if (c->consumers.fetch_add(1, std::memory_order_acq_rel) == 0) wakeAll(c);
}
template <class T>
bool isClosed(Cell<T>* c) {
    auto g = c->acquire();
    return c->closed;
}
template <class T>
Poll<UseResult> pollClosed(Cell<T>* c, const Waiter& w) {
    auto g = c->acquire();
    if (c->closed) return UseResult::Ready;
    c->waiters.registerWaiter(w);
    return std::nullopt;
}
}  // namespace detail

template <class T>
class Producer {
public:
    template <class... A>
    static Producer make(A&&... a) {
        return Producer(std::make_shared<Cell<T>>(std::forward<A>(a)...));
    }
    Producer() = default;
    Producer(Producer&&) noexcept = default;
    Producer& operator=(Producer&& o) noexcept {
        if (this != &o) {
            reset();
            c_ = std::move(o.c_);
        }
        return *this;
    }
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;
    ~Producer() { reset(); }

    explicit operator bool() const { return c_ != nullptr; }
    Producer clone() const {
        c_->producers.fetch_add(1, std::memory_order_relaxed);
        return Producer(c_);
    }
    Consumer<T> consume() const;
    Weak<T> weak() const;
    Ref<T> read() const { return Ref<T>(c_.get()); }
    Mut<T> write() const { return Mut<T>(c_.get()); }
    bool is_closed() const { return detail::isClosed(c_.get()); }
    bool sameCell(const Producer& o) const { return c_ == o.c_; }
    size_t producerCount() const { return c_->producers.load(); }
    size_t consumerCount() const { return c_->consumers.load(); }

    Poll<UseResult> poll_closed(const Waiter& w) const { return detail::pollClosed(c_.get(), w); }
    Poll<UseResult> poll_unused(const Waiter& w) const {
        auto g = c_->acquire();
        if (c_->closed) return UseResult::Closed;
        if (c_->consumers.load() == 0) return UseResult::Ready;
        c_->waiters.registerWaiter(w);
        if (c_->consumers.load() == 0) return UseResult::Ready;
        return std::nullopt;
    }
    Poll<UseResult> poll_used(const Waiter& w) const {
        auto g = c_->acquire();
        if (c_->closed) return UseResult::Closed;
        if (c_->consumers.load() != 0) return UseResult::Ready;
        c_->waiters.registerWaiter(w);
        if (c_->consumers.load() != 0) return UseResult::Ready;
        return std::nullopt;
    }
    // The wait of writers that take pending work from their own cell. `check`
    // gets the Mut and gives a result or nothing.
    template <class F>
    auto poll(const Waiter& w, F&& check) const {
        using R = typename std::invoke_result_t<F, Mut<T>&>::value_type;
        using Out = CellPoll<R, Mut<T>>;
        Mut<T> m(c_.get());
        if (m.closed()) return Out::closedWith(std::move(m));
        std::optional<R> r = check(m);
        if (r) return Out::ready(std::move(*r));
        if (m.modified()) {
            m.parkExcludingSelf(w);
        } else {
            m.registerWaiter(w);
        }
        return Out::pending();
    }

    // Drops this handle; the last producer closes the cell. A payload with an
    // onLastProducer() step runs it first, under the lock, on an open cell;
    // what it returns is released after the lock.
    void reset() {
        if (!c_) return;
        std::shared_ptr<Cell<T>> c = std::move(c_);
        if (c->producers.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        auto g = c->acquire();
        if (c->closed) return;
        if constexpr (requires(T& t) { t.onLastProducer(); }) {
            auto garbage = c->value.onLastProducer();
            c->closed = true;
            Cell<T>::notify(g, c->waiters);
        } else {
            c->closed = true;
            Cell<T>::notify(g, c->waiters);
        }
    }

private:
    friend class Weak<T>;
    explicit Producer(std::shared_ptr<Cell<T>> c) : c_(std::move(c)) {}
    std::shared_ptr<Cell<T>> c_;
};

template <class T>
class Consumer {
public:
    Consumer() = default;
    Consumer(Consumer&&) noexcept = default;
    Consumer& operator=(Consumer&& o) noexcept {
        if (this != &o) {
            reset();
            c_ = std::move(o.c_);
        }
        return *this;
    }
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;
    ~Consumer() { reset(); }

    explicit operator bool() const { return c_ != nullptr; }
    // A copy counts as one more consumer but wakes nobody.
    Consumer clone() const {
        c_->consumers.fetch_add(1, std::memory_order_relaxed);
        return Consumer(c_);
    }
    Weak<T> weak() const;
    Ref<T> read() const { return Ref<T>(c_.get()); }
    bool is_closed() const { return detail::isClosed(c_.get()); }
    bool sameCell(const Consumer& o) const { return c_ == o.c_; }
    Poll<UseResult> poll_closed(const Waiter& w) const { return detail::pollClosed(c_.get(), w); }

    // The general wait of readers: `check` sees the payload and gives a result
    // or nothing; a result is given even on a closed cell.
    template <class F>
    auto poll(const Waiter& w, F&& check) const {
        using R = typename std::invoke_result_t<F, const T&>::value_type;
        using Out = CellPoll<R, Ref<T>>;
        Ref<T> r(c_.get());
        std::optional<R> v = check(*r);
        if (v) return Out::ready(std::move(*v));
        if (r.closed()) return Out::closedWith(std::move(r));
        c_->waiters.registerWaiter(w);
        return Out::pending();
    }

    void reset() {
        if (!c_) return;
        std::shared_ptr<Cell<T>> c = std::move(c_);
        if (c->consumers.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::wakeAll(c.get());
    }

private:
    friend class Producer<T>;
    friend class Weak<T>;
    explicit Consumer(std::shared_ptr<Cell<T>> c) : c_(std::move(c)) {}
    std::shared_ptr<Cell<T>> c_;
};

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(Weak&&) noexcept = default;
    Weak& operator=(Weak&&) noexcept = default;
    Weak(const Weak&) = delete;
    Weak& operator=(const Weak&) = delete;
    Weak clone() const { return Weak(c_); }

    explicit operator bool() const { return c_ != nullptr; }
    Consumer<T> consume() const {
        detail::addConsumer(c_.get());
        return Consumer<T>(c_);
    }
    // Counting before the check keeps a concurrent drop of the last other
    // producer from closing the cell between the check and the hand-over.
    std::optional<Producer<T>> produce() const {
        c_->producers.fetch_add(1, std::memory_order_acq_rel);
        auto g = c_->acquire();
        if (c_->closed) {
            c_->producers.fetch_sub(1, std::memory_order_acq_rel);
            return std::nullopt;
        }
        g.unlock();
        return Producer<T>(c_);
    }
    bool is_closed() const { return detail::isClosed(c_.get()); }
    bool sameCell(const Weak& o) const { return c_ == o.c_; }
    Ref<T> read() const { return Ref<T>(c_.get()); }
    Poll<UseResult> poll_closed(const Waiter& w) const { return detail::pollClosed(c_.get(), w); }
    Poll<UseResult> poll_unused(const Waiter& w) const {
        if (c_->consumers.load() == 0) return UseResult::Ready;
        auto g = c_->acquire();
        if (c_->closed) return UseResult::Closed;
        c_->waiters.registerWaiter(w);
        if (c_->consumers.load() == 0) return UseResult::Ready;
        return std::nullopt;
    }
    size_t producerCount() const { return c_->producers.load(); }
    size_t consumerCount() const { return c_->consumers.load(); }

private:
    friend class Producer<T>;
    friend class Consumer<T>;
    explicit Weak(std::shared_ptr<Cell<T>> c) : c_(std::move(c)) {}
    std::shared_ptr<Cell<T>> c_;
};

template <class T>
Consumer<T> Producer<T>::consume() const {
    detail::addConsumer(c_.get());
    return Consumer<T>(c_);
}
template <class T>
Weak<T> Producer<T>::weak() const { return Weak<T>(c_); }
template <class T>
Weak<T> Consumer<T>::weak() const { return Weak<T>(c_); }

}  // namespace zazudezu
