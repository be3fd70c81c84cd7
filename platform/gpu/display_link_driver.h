#pragma once
// The overlay's frame clock: runs one tick per display refresh from the
// display link and, when the link falls silent (display asleep) and the
// driver keeps time, from a 60 Hz timer on its own queue until the link
// fires again. Ticks never overlap: a frame that finds a tick running is
// skipped. Times come from the dispatch clock, so tests can drive the
// watchdog with manual time.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/gpu/display_link.h"

namespace platform::gpu {

class DisplayLinkDriver : public std::enable_shared_from_this<DisplayLinkDriver> {
public:
    // Nothing when there is no display and the driver may not keep time.
    static std::shared_ptr<DisplayLinkDriver> create(bool keepsTimeWhenDisplaySleeps);
    ~DisplayLinkDriver();

    void start(std::function<void()> tick);
    void pause();
    void resume();
    void stop();
    // Runs `whileTicking` on the clock queue between ticks when the driver
    // is active with a tick, else `otherwise`.
    void performSerialized(std::function<void()> whileTicking, std::function<void()> otherwise);

    bool isActive() const;
    bool isOnFallbackClock() const;
    bool hasDisplayLink() const;
    const dispatch::DispatchQueue& clockQueue() const { return watchdogQueue_; }

private:
    explicit DisplayLinkDriver(bool keepsTime);
    void setActive();
    void startWatchdog();
    void displayFrame();
    void watchdogEvent();
    void runTick(const std::shared_ptr<std::function<void()>>& tick);

    mutable std::mutex stateLock_;
    std::shared_ptr<std::function<void()>> tick_;
    std::unique_ptr<DisplayLink> displayLink_;
    bool active_ = false;
    double lastDisplayFireAt_ = 0;
    bool onFallbackClock_ = false;
    std::mutex tickLock_;
    std::shared_ptr<dispatch::DispatchTimer> watchdog_;
    dispatch::DispatchQueue watchdogQueue_;
    const bool keepsTimeWhenDisplaySleeps_;
};

// FC_DISPLAYLINK_FALLBACK_OFF, read once: "1" turns the timer clock off.
bool displayLinkFallbackSwitchedOff();

}  // namespace platform::gpu
