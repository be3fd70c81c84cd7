#pragma once
// Wake-all notification: notify_waiters() wakes every task that took a
// Notified before the call. Taking the Notified while holding the lock of the
// state one waits on makes a notification right after unlocking impossible
// to miss.
#include <chrono>
#include <memory>
#include <mutex>

#include <boost/asio/steady_timer.hpp>

#include "transport/runtime/wake.h"
#include "transport/zazudezu/cell.h"

namespace transport::rt {

class Notify : public std::enable_shared_from_this<Notify> {
public:
    class Notified {
    public:
        zazudezu::Poll<bool> poll(const zazudezu::Waiter& w) const;
        // Waits for the notification; false when `timeout` passed first.
        Task<bool> wait(std::chrono::steady_clock::duration timeout) const;

    private:
        friend class Notify;
        Notified(std::shared_ptr<Notify> n, uint64_t seen) : n_(std::move(n)), seen_(seen) {}
        std::shared_ptr<Notify> n_;
        uint64_t seen_;
    };

    static std::shared_ptr<Notify> make() { return std::make_shared<Notify>(); }
    Notified notified();
    void notify_waiters();

private:
    std::mutex mutex_;  // guards generation_ and waiters_
    uint64_t generation_ = 0;
    zazudezu::WaiterList waiters_;
};

}  // namespace transport::rt
