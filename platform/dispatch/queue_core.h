#pragma once
// The queue implementations behind DispatchQueue handles.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dispatch/qos.h"
#include "platform/dispatch/work.h"

namespace platform::dispatch::detail {

class QueueCore : public std::enable_shared_from_this<QueueCore> {
public:
    QueueCore(std::string label, QoS qos) : label_(std::move(label)), qos_(qos) {}
    virtual ~QueueCore() = default;
    virtual void async(Work work) = 0;
    virtual void sync(Work work) = 0;

    const std::string& label() const { return label_; }
    QoS qos() const { return qos_; }
    // True when this queue's work is running on the calling thread (possibly
    // under other queues' sync calls made from it).
    bool isRunningHere() const;

protected:
    // Marks this queue as running on the calling thread for the scope.
    class Running {
    public:
        explicit Running(const QueueCore* queue);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    void runItem(Work& work);

private:
    std::string label_;
    QoS qos_;
};

// A serial queue needs a thread only while it has work. Whoever owns the
// queue (a worker running a drain, or a sync caller) runs its items; when the
// owner is done, ownership passes to the first blocked sync caller if there
// is one, since that thread is waiting anyway, else to a new drain on the
// worker pool. So sync callers never depend on a free worker to make progress.
class SerialCore final : public QueueCore {
public:
    using QueueCore::QueueCore;
    void async(Work work) override;
    void sync(Work work) override;

private:
    struct Item {
        Work work;
        // A blocked sync caller's place in line.
        std::shared_ptr<struct Handoff> handoff;
    };
    void drain();
    // Runs queued items (as the owner) until the front is `stopAt` (popped),
    // a blocked caller's place, the batch ends, or nothing is left.
    void runItemsUntil(const Handoff* stopAt, int batch);
    // Gives up ownership: to the first blocked sync caller, else to a drain.
    void release();
    void submitDrain(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;  // guards items_, owned_, drainPending_
    std::deque<Item> items_;
    bool owned_ = false;         // a thread is running this queue's items
    bool drainPending_ = false;  // a drain was submitted and has not started
};

class ConcurrentCore final : public QueueCore {
public:
    using QueueCore::QueueCore;
    void async(Work work) override;
    void sync(Work work) override;
};

class MainCore final : public QueueCore {
public:
    static std::shared_ptr<MainCore> shared();
    MainCore() : QueueCore("com.apple.main-thread", QoS::userInteractive) {}

    void async(Work work) override;
    void sync(Work work) override;

    int drain();
    bool runUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout);
    void run();
    void quit();
    void setWakeHandler(std::function<void()> wake);
    void adoptCurrentThread();
    bool isMainThread();

private:
    bool popOne(Work& out);

    std::mutex mutex_;  // guards items_, wake_, quit_, mainThread_
    std::condition_variable queued_;
    std::deque<Work> items_;
    std::function<void()> wake_;
    bool quit_ = false;
    std::thread::id mainThread_{};
};

}  // namespace platform::dispatch::detail
