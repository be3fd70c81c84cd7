#include "platform/gpu/display_link.h"

#include <chrono>

namespace platform::gpu {

namespace {
std::atomic<bool> displaySleeping{false};
std::atomic<bool> displayPresent{true};
}  // namespace

void DisplayLink::setDisplaySleeping(bool sleeping) { displaySleeping = sleeping; }
void DisplayLink::setDisplayPresent(bool present) { displayPresent = present; }

Result<std::unique_ptr<DisplayLink>, int32_t> DisplayLink::createWithActiveDisplays() {
    if (!displayPresent) return Err(invalidDisplay);
    return std::unique_ptr<DisplayLink>(new DisplayLink());
}

DisplayLink::~DisplayLink() { stop(); }

int32_t DisplayLink::setOutputCallback(std::function<void()> callback) {
    std::lock_guard lock(lock_);
    callback_ = std::move(callback);
    return success;
}

int32_t DisplayLink::start() {
    std::lock_guard lock(lock_);
    if (running_) return success;
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return success;
}

int32_t DisplayLink::stop() {
    std::thread thread;
    {
        std::lock_guard lock(lock_);
        running_ = false;
        thread.swap(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();  // stopped from its own callback: it ends after the callback
        else
            thread.join();
    }
    return success;
}

bool DisplayLink::isRunning() const {
    auto& self = const_cast<DisplayLink&>(*this);
    std::lock_guard lock(self.lock_);
    return running_;
}

void DisplayLink::run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refreshPeriodSeconds()));
    auto next = Clock::now() + period;
    std::unique_lock lock(lock_);
    while (running_) {
        wake_.wait_until(lock, next, [&] { return !running_; });
        if (!running_) break;
        next += period;
        if (next < Clock::now()) next = Clock::now() + period;  // missed refreshes are not made up
        if (displaySleeping || !callback_) continue;
        auto callback = callback_;
        lock.unlock();
        callback();
        lock.lock();
    }
}

}  // namespace platform::gpu
