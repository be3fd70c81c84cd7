#pragma once
// A mutex that is poisoned when an exception leaves a scope holding it; any
// later lock ends the program with the given message. Used by the locks that
// are not state cells (origin tree nodes, statistics, IETF adapter maps).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace zazudezu {

class PoisonMutex {
public:
    explicit PoisonMutex(const char* fatalMessage = "mutex poisoned") : message_(fatalMessage) {}
    PoisonMutex(const PoisonMutex&) = delete;
    PoisonMutex& operator=(const PoisonMutex&) = delete;

private:
    friend class PoisonLock;
    std::mutex mutex_;
    bool poisoned_ = false;
    const char* message_;
};

class PoisonLock {
public:
    explicit PoisonLock(PoisonMutex& m) : m_(&m), lock_(m.mutex_), uncaught_(std::uncaught_exceptions()) {
        if (m_->poisoned_) {
            std::fprintf(stderr, "%s\n", m_->message_);
            std::abort();
        }
    }
    PoisonLock(PoisonLock&& o) noexcept : m_(o.m_), lock_(std::move(o.lock_)), uncaught_(o.uncaught_) {}
    PoisonLock(const PoisonLock&) = delete;
    ~PoisonLock() {
        if (lock_.owns_lock() && std::uncaught_exceptions() > uncaught_) m_->poisoned_ = true;
    }
    void unlock() { lock_.unlock(); }

private:
    PoisonMutex* m_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_;
};

}  // namespace zazudezu
