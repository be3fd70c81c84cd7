#include "platform/dispatch/dispatch_queue.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/queue_core.h"
#include "platform/dispatch/scheduler.h"
#include "platform/dispatch/worker_pool.h"

namespace platform::dispatch {
namespace detail {
namespace {

// The queues whose work runs on this thread, innermost last.
thread_local std::vector<const QueueCore*> runningQueues;

}  // namespace

struct Handoff {
    std::mutex mutex;
    std::condition_variable granted;
    bool isGranted = false;
};

QueueCore::Running::Running(const QueueCore* queue) { runningQueues.push_back(queue); }
QueueCore::Running::~Running() { runningQueues.pop_back(); }

bool QueueCore::isRunningHere() const {
    return std::find(runningQueues.begin(), runningQueues.end(), this) != runningQueues.end();
}

void QueueCore::runItem(Work& work) {
    Running running(this);
    runGuarded(work, label_.c_str());
}

// --- serial ---------------------------------------------------------------

void SerialCore::submitDrain(std::unique_lock<std::mutex>& lock) {
    if (drainPending_) return;
    drainPending_ = true;
    lock.unlock();
    WorkerPool::shared().submit([self = std::static_pointer_cast<SerialCore>(shared_from_this())] { self->drain(); });
}

void SerialCore::async(Work work) {
    std::unique_lock lock(mutex_);
    items_.push_back(Item{std::move(work), nullptr});
    if (!owned_) submitDrain(lock);
}

void SerialCore::drain() {
    {
        std::lock_guard lock(mutex_);
        drainPending_ = false;
        if (owned_) return;  // a sync caller took the queue meanwhile
        owned_ = true;
    }
    // Bounded batches keep one busy queue from holding a worker forever.
    runItemsUntil(nullptr, 64);
    release();
}

void SerialCore::runItemsUntil(const Handoff* stopAt, int batch) {
    for (int ran = 0; stopAt || ran < batch; ++ran) {
        std::unique_lock lock(mutex_);
        if (items_.empty()) return;
        if (items_.front().handoff) {
            if (items_.front().handoff.get() == stopAt) items_.pop_front();
            return;
        }
        Work work = std::move(items_.front().work);
        items_.pop_front();
        lock.unlock();
        runItem(work);
    }
}

void SerialCore::release() {
    std::unique_lock lock(mutex_);
    for (auto& item : items_) {
        if (!item.handoff) continue;
        // The caller runs the items ahead of its place, then its own work.
        std::lock_guard handoffLock(item.handoff->mutex);
        item.handoff->isGranted = true;
        item.handoff->granted.notify_one();
        return;
    }
    owned_ = false;
    if (!items_.empty()) submitDrain(lock);
}

void SerialCore::sync(Work work) {
    if (isRunningHere()) {
        runItem(work);
        return;
    }
    auto handoff = std::make_shared<Handoff>();
    std::unique_lock lock(mutex_);
    items_.push_back(Item{Work{}, handoff});
    if (!owned_) {
        owned_ = true;
        lock.unlock();
    } else {
        lock.unlock();
        std::unique_lock handoffLock(handoff->mutex);
        handoff->granted.wait(handoffLock, [&] { return handoff->isGranted; });
    }
    runItemsUntil(handoff.get(), 0);
    runItem(work);
    release();
}

// --- concurrent -------------------------------------------------------------

void ConcurrentCore::async(Work work) {
    WorkerPool::shared().submit(
        [self = shared_from_this(), work = std::move(work)]() mutable {
            static_cast<ConcurrentCore*>(self.get())->runItem(work);
        });
}

void ConcurrentCore::sync(Work work) { runItem(work); }

// --- main -------------------------------------------------------------------

std::shared_ptr<MainCore> MainCore::shared() {
    static auto* instance = new std::shared_ptr<MainCore>(std::make_shared<MainCore>());
    return *instance;
}

void MainCore::async(Work work) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
        wake = wake_;
    }
    queued_.notify_all();
    if (wake) wake();
}

void MainCore::sync(Work work) {
    if (isRunningHere() || isMainThread()) {
        runItem(work);
        return;
    }
    auto handoff = std::make_shared<Handoff>();
    async([&work, handoff] {
        work();
        std::lock_guard lock(handoff->mutex);
        handoff->isGranted = true;
        handoff->granted.notify_one();
    });
    std::unique_lock lock(handoff->mutex);
    handoff->granted.wait(lock, [&] { return handoff->isGranted; });
}

bool MainCore::popOne(Work& out) {
    std::lock_guard lock(mutex_);
    if (mainThread_ == std::thread::id{}) mainThread_ = std::this_thread::get_id();
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    return true;
}

int MainCore::drain() {
    int count = 0;
    Work work;
    while (popOne(work)) {
        runItem(work);
        ++count;
    }
    return count;
}

bool MainCore::runUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done()) return true;
        std::unique_lock lock(mutex_);
        if (items_.empty()) {
            // Short waits: the predicate may turn true without main-queue work.
            const auto wakeAt = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
            queued_.wait_until(lock, wakeAt, [this] { return !items_.empty(); });
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            drain();
            return done();
        }
    }
}

void MainCore::run() {
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
    }
    for (;;) {
        drain();
        std::unique_lock lock(mutex_);
        queued_.wait(lock, [this] { return !items_.empty() || quit_; });
        if (quit_ && items_.empty()) return;
    }
}

void MainCore::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    queued_.notify_all();
}

void MainCore::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void MainCore::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

bool MainCore::isMainThread() {
    std::lock_guard lock(mutex_);
    return mainThread_ == std::this_thread::get_id();
}

}  // namespace detail

// --- handles ----------------------------------------------------------------

namespace {
std::shared_ptr<detail::QueueCore> makeCore(std::string label, QoS qos, DispatchQueue::Attribute attribute) {
    if (attribute == DispatchQueue::Attribute::concurrent)
        return std::make_shared<detail::ConcurrentCore>(std::move(label), qos);
    return std::make_shared<detail::SerialCore>(std::move(label), qos);
}
}  // namespace

DispatchQueue::DispatchQueue(std::string label, QoS qos, Attribute attribute)
    : core_(makeCore(std::move(label), qos, attribute)) {}

DispatchQueue DispatchQueue::main() { return DispatchQueue(detail::MainCore::shared()); }

DispatchQueue DispatchQueue::global(QoS qos) {
    static const auto* queues = [] {
        auto* all = new std::array<std::shared_ptr<detail::QueueCore>, 6>();
        const char* labels[] = {"com.apple.root.user-interactive-qos", "com.apple.root.user-initiated-qos",
                                "com.apple.root.default-qos",          "com.apple.root.utility-qos",
                                "com.apple.root.background-qos",       "com.apple.root.default-qos"};
        for (int i = 0; i < 6; ++i)
            (*all)[i] = std::make_shared<detail::ConcurrentCore>(labels[i], static_cast<QoS>(i));
        return all;
    }();
    return DispatchQueue((*queues)[static_cast<int>(qos)]);
}

const std::string& DispatchQueue::label() const { return core_->label(); }
QoS DispatchQueue::qos() const { return core_->qos(); }
void DispatchQueue::async(Work work) const { core_->async(std::move(work)); }
void DispatchQueue::sync(Work work) const { core_->sync(std::move(work)); }
bool DispatchQueue::isCurrent() const { return core_->isRunningHere(); }

void DispatchQueue::asyncAfter(Duration delay, Work work) const {
    asyncAfterDeadline(now() + delay, std::move(work));
}

void DispatchQueue::asyncAfterDeadline(TimePoint deadline, Work work) const {
    detail::Scheduler::shared().schedule(
        deadline, [core = core_, work = std::move(work)]() mutable { core->async(std::move(work)); });
}

std::string currentQueueLabel() {
    return detail::runningQueues.empty() ? std::string() : detail::runningQueues.back()->label();
}

// --- main queue driver --------------------------------------------------------

int MainQueue::drain() { return detail::MainCore::shared()->drain(); }
bool MainQueue::runUntil(const std::function<bool()>& done, Duration timeout) {
    return detail::MainCore::shared()->runUntil(done, timeout);
}
void MainQueue::run() { detail::MainCore::shared()->run(); }
void MainQueue::quit() { detail::MainCore::shared()->quit(); }
void MainQueue::setWakeHandler(std::function<void()> wake) { detail::MainCore::shared()->setWakeHandler(std::move(wake)); }
void MainQueue::adoptCurrentThread() { detail::MainCore::shared()->adoptCurrentThread(); }
bool isMainThread() { return detail::MainCore::shared()->isMainThread(); }

}  // namespace platform::dispatch
