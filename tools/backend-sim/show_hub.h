#pragma once
// The show's output side: the latest snapshot for /api/snapshot and a fan-out
// of every snapshot and typed message to the open game sockets, plus the
// thread that plays the script in real time.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/backend-sim/show_script.h"

namespace backend_sim {

class ThreadReport;

// Called from the show thread; implementations hand the text to their own
// executor and return at once.
class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void onSnapshot(std::shared_ptr<const std::string> snapshot) = 0;
    virtual void onMessage(std::shared_ptr<const std::string> message) = 0;
};

class ShowHub {
public:
    void publish(const ShowStep& step);
    // The snapshot of the latest step, or null before the first.
    std::shared_ptr<const std::string> latestSnapshot() const;
    // A kept snapshot older than the latest (a lower state_version), or null.
    std::shared_ptr<const std::string> olderSnapshot() const;
    void subscribe(std::weak_ptr<ShowListener> listener);

    // A typed message sent at once to every open game socket, outside the
    // script (the program reader's requests to the application).
    void announce(const std::string& message);
    // Typed messages every game socket receives right after its first
    // snapshot (the engine's standing wishes, e.g. the stream codecs).
    void setGreeting(std::vector<std::string> messages);
    std::vector<std::string> greeting() const;

private:
    std::vector<std::shared_ptr<ShowListener>> liveListeners();  // hubMutex_ held

    static constexpr std::size_t kKeptSnapshots = 4;
    mutable std::mutex hubMutex_;  // guards history_ and listeners_
    std::deque<std::shared_ptr<const std::string>> history_;  // newest last
    std::vector<std::weak_ptr<ShowListener>> listeners_;
    std::vector<std::string> greeting_;  // guarded by hubMutex_
};

// Plays the script: publishes each step, then waits its hold time divided by
// the speed. Deadlines are absolute on the steady clock, so no drift builds up.
class ShowRunner {
public:
    ShowRunner(ShowSettings settings, double speed, ShowHub& hub, ThreadReport& report);
    ~ShowRunner();
    void start();
    void stop();

private:
    void run();

    ShowScript script_;
    double speed_;
    double nextHold_ = 1.0;  // hold of the step published by start()
    ShowHub& hub_;
    ThreadReport& report_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;  // guarded by stopMutex_
    std::thread thread_;
};

}  // namespace backend_sim
