#include "tools/backend-sim/show_hub.h"

#include <chrono>

#include "tools/backend-sim/sim_log.h"
#include "tools/backend-sim/thread_report.h"

namespace backend_sim {

void ShowHub::publish(const ShowStep& step) {
    auto snapshot = std::make_shared<const std::string>(step.snapshot);
    std::vector<std::shared_ptr<ShowListener>> targets;
    {
        std::lock_guard lock(hubMutex_);
        history_.push_back(snapshot);
        if (history_.size() > kKeptSnapshots) history_.pop_front();
        targets = liveListeners();
    }
    for (const auto& listener : targets) listener->onSnapshot(snapshot);
    for (const auto& text : step.messages) {
        auto message = std::make_shared<const std::string>(text);
        for (const auto& listener : targets) listener->onMessage(message);
    }
}

std::shared_ptr<const std::string> ShowHub::latestSnapshot() const {
    std::lock_guard lock(hubMutex_);
    return history_.empty() ? nullptr : history_.back();
}

std::shared_ptr<const std::string> ShowHub::olderSnapshot() const {
    std::lock_guard lock(hubMutex_);
    return history_.size() < 3 ? nullptr : history_.front();
}

std::vector<std::shared_ptr<ShowListener>> ShowHub::liveListeners() {
    std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
    std::vector<std::shared_ptr<ShowListener>> live;
    for (const auto& weak : listeners_)
        if (auto listener = weak.lock()) live.push_back(std::move(listener));
    return live;
}

void ShowHub::announce(const std::string& message) {
    std::vector<std::shared_ptr<ShowListener>> targets;
    {
        std::lock_guard lock(hubMutex_);
        targets = liveListeners();
    }
    auto text = std::make_shared<const std::string>(message);
    for (const auto& listener : targets) listener->onMessage(text);
}

void ShowHub::setGreeting(std::vector<std::string> messages) {
    std::lock_guard lock(hubMutex_);
    greeting_ = std::move(messages);
}

std::vector<std::string> ShowHub::greeting() const {
    std::lock_guard lock(hubMutex_);
    return greeting_;
}

void ShowHub::subscribe(std::weak_ptr<ShowListener> listener) {
    std::lock_guard lock(hubMutex_);
    listeners_.push_back(std::move(listener));
}

ShowRunner::ShowRunner(ShowSettings settings, double speed, ShowHub& hub, ThreadReport& report)
    : script_(std::move(settings)), speed_(speed), hub_(hub), report_(report) {}

ShowRunner::~ShowRunner() { stop(); }

void ShowRunner::start() {
    // The first snapshot exists before any client can connect.
    ShowStep first = script_.next();
    nextHold_ = first.holdSeconds;
    hub_.publish(first);
    thread_ = std::thread([this] { run(); });
}

void ShowRunner::stop() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ShowRunner::run() {
    const std::size_t slot = report_.enter("show", "starting the show");
    auto deadline = std::chrono::steady_clock::now();
    double holdSeconds = nextHold_;
    for (;;) {
        deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(holdSeconds / speed_));
        {
            std::unique_lock lock(stopMutex_);
            if (stopSignal_.wait_until(lock, deadline, [this] { return stopping_; })) break;
        }
        ShowStep step = script_.next();
        report_.update(slot, "waiting to play the next step after \"" + step.summary + "\"");
        holdSeconds = step.holdSeconds;
        hub_.publish(step);
    }
    report_.leave(slot);
}

}  // namespace backend_sim
