#include "platform/gpu/display_link_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/diagnostics/diagnostics.h"

namespace platform::gpu {

namespace {

using namespace std::chrono_literals;
constexpr auto kHealthyPeriod = 200ms;
constexpr auto kTimerClockPeriod = std::chrono::nanoseconds(16'666'667);
constexpr double kSilenceSeconds = 0.1;

double uptimeSeconds() {
    return std::chrono::duration<double>(dispatch::now().time_since_epoch()).count();
}

void log(DiagnosticLevel level, const std::string& text) { reportDiagnostic(level, text); }

}  // namespace

bool displayLinkFallbackSwitchedOff() {
    static const bool off = [] {
        const char* value = std::getenv("FC_DISPLAYLINK_FALLBACK_OFF");
        return value && std::strcmp(value, "1") == 0;
    }();
    return off;
}

DisplayLinkDriver::DisplayLinkDriver(bool keepsTime)
    : watchdogQueue_("com.feltcast.overlay.fallback-clock", dispatch::QoS::userInteractive),
      keepsTimeWhenDisplaySleeps_(keepsTime) {}

std::shared_ptr<DisplayLinkDriver> DisplayLinkDriver::create(bool keepsTimeWhenDisplaySleeps) {
    std::shared_ptr<DisplayLinkDriver> driver(new DisplayLinkDriver(keepsTimeWhenDisplaySleeps));
    auto link = DisplayLink::createWithActiveDisplays();
    if (!link) {
        std::string line = "[NativeOverlay/DisplayLink] CVDisplayLinkCreateWithActiveCGDisplays failed: status=" +
                           std::to_string(link.error());
        if (!keepsTimeWhenDisplaySleeps) {
            log(DiagnosticLevel::error, line);
            return nullptr;
        }
        log(DiagnosticLevel::warning, line + " — no display, running on the timer clock");
        return driver;
    }
    std::weak_ptr<DisplayLinkDriver> weak = driver;
    int32_t status = (*link)->setOutputCallback([weak] {
        if (auto self = weak.lock()) self->displayFrame();
    });
    if (status != DisplayLink::success) {
        std::string line = "[NativeOverlay/DisplayLink] CVDisplayLinkSetOutputCallback failed: status=" + std::to_string(status);
        if (!keepsTimeWhenDisplaySleeps) {
            log(DiagnosticLevel::error, line);
            return nullptr;
        }
        log(DiagnosticLevel::warning, line + " — running on the timer clock");
        return driver;
    }
    driver->displayLink_ = std::move(link).value();
    return driver;
}

DisplayLinkDriver::~DisplayLinkDriver() { stop(); }

void DisplayLinkDriver::start(std::function<void()> tick) {
    {
        std::lock_guard lock(stateLock_);
        tick_ = std::make_shared<std::function<void()>>(std::move(tick));
    }
    setActive();
    DisplayLink* link;
    {
        std::lock_guard lock(stateLock_);
        link = displayLink_.get();
    }
    if (link && !link->isRunning()) {
        int32_t status = link->start();
        if (status != DisplayLink::success)
            log(DiagnosticLevel::error, "[NativeOverlay/DisplayLink] CVDisplayLinkStart failed: status=" +
                                            std::to_string(status) + " — the timer clock will drive frames");
    }
}

void DisplayLinkDriver::pause() {
    DisplayLink* link;
    {
        std::lock_guard lock(stateLock_);
        active_ = false;
        link = displayLink_.get();
    }
    if (link && link->isRunning()) {
        int32_t status = link->stop();
        if (status != DisplayLink::success)
            log(DiagnosticLevel::warning, "[NativeOverlay/DisplayLink] pause CVDisplayLinkStop returned status=" + std::to_string(status));
    }
}

void DisplayLinkDriver::resume() {
    DisplayLink* link;
    {
        std::lock_guard lock(stateLock_);
        if (!tick_) return;
        link = displayLink_.get();
    }
    setActive();
    if (link && !link->isRunning()) {
        int32_t status = link->start();
        if (status != DisplayLink::success)
            log(DiagnosticLevel::error, "[NativeOverlay/DisplayLink] resume CVDisplayLinkStart returned status=" + std::to_string(status));
    }
}

void DisplayLinkDriver::stop() {
    std::shared_ptr<dispatch::DispatchTimer> watchdog;
    std::shared_ptr<std::function<void()>> tick;
    std::unique_ptr<DisplayLink> link;
    {
        std::lock_guard lock(stateLock_);
        active_ = false;
        watchdog = std::move(watchdog_);
        tick = std::move(tick_);
    }
    if (watchdog) watchdog->cancel();
    {
        std::lock_guard lock(stateLock_);
        link = std::move(displayLink_);
    }
    if (link && link->isRunning()) {
        int32_t status = link->stop();
        if (status != DisplayLink::success)
            log(DiagnosticLevel::warning, "[NativeOverlay/DisplayLink] CVDisplayLinkStop returned status=" + std::to_string(status));
    }
}

void DisplayLinkDriver::performSerialized(std::function<void()> whileTicking, std::function<void()> otherwise) {
    std::weak_ptr<DisplayLinkDriver> weak = weak_from_this();
    watchdogQueue_.async([weak, whileTicking = std::move(whileTicking), otherwise = std::move(otherwise)] {
        auto self = weak.lock();
        if (!self) return;
        bool ticking;
        {
            std::lock_guard lock(self->stateLock_);
            ticking = self->active_ && self->tick_;
        }
        if (ticking) {
            std::lock_guard tickLock(self->tickLock_);
            if (whileTicking) whileTicking();
        } else if (otherwise) {
            otherwise();
        }
    });
}

bool DisplayLinkDriver::isActive() const {
    std::lock_guard lock(stateLock_);
    return active_;
}

bool DisplayLinkDriver::isOnFallbackClock() const {
    std::lock_guard lock(stateLock_);
    return onFallbackClock_;
}

bool DisplayLinkDriver::hasDisplayLink() const {
    std::lock_guard lock(stateLock_);
    return displayLink_ != nullptr;
}

void DisplayLinkDriver::setActive() {
    bool makeWatchdog;
    {
        std::lock_guard lock(stateLock_);
        active_ = true;
        lastDisplayFireAt_ = uptimeSeconds();
        makeWatchdog = !watchdog_ && !displayLinkFallbackSwitchedOff() && keepsTimeWhenDisplaySleeps_;
    }
    if (makeWatchdog) startWatchdog();
}

void DisplayLinkDriver::startWatchdog() {
    std::weak_ptr<DisplayLinkDriver> weak = weak_from_this();
    auto timer = std::make_shared<dispatch::DispatchTimer>(watchdogQueue_, [weak] {
        if (auto self = weak.lock()) self->watchdogEvent();
    });
    dispatch::Duration period;
    {
        std::lock_guard lock(stateLock_);
        if (watchdog_) return;  // another one was made meanwhile
        period = displayLink_ ? dispatch::Duration(kHealthyPeriod)
                              : std::chrono::duration_cast<dispatch::Duration>(kTimerClockPeriod);
        watchdog_ = timer;
    }
    timer->schedule(period, period);
}

void DisplayLinkDriver::displayFrame() {
    bool wasOnTimer;
    std::shared_ptr<dispatch::DispatchTimer> watchdog;
    std::shared_ptr<std::function<void()>> tick;
    {
        std::lock_guard lock(stateLock_);
        lastDisplayFireAt_ = uptimeSeconds();
        wasOnTimer = onFallbackClock_;
        onFallbackClock_ = false;
        watchdog = watchdog_;
        tick = tick_;
    }
    if (wasOnTimer) {
        if (watchdog) watchdog->schedule(kHealthyPeriod, kHealthyPeriod);
        log(DiagnosticLevel::info, "[NativeOverlay/DisplayLink] display link is back — timer clock off");
    }
    if (tick) runTick(tick);
}

void DisplayLinkDriver::watchdogEvent() {
    double now = uptimeSeconds();
    bool drive = false, switched = false, hasLink;
    double silentFor;
    std::shared_ptr<dispatch::DispatchTimer> watchdog;
    std::shared_ptr<std::function<void()>> tick;
    {
        std::lock_guard lock(stateLock_);
        hasLink = displayLink_ != nullptr;
        silentFor = now - lastDisplayFireAt_;
        drive = active_ && (!hasLink || silentFor > kSilenceSeconds);
        if (drive && !onFallbackClock_) {
            onFallbackClock_ = true;
            switched = true;
        }
        watchdog = watchdog_;
        tick = tick_;
    }
    if (!drive) return;
    if (switched) {
        if (watchdog) {
            auto period = std::chrono::duration_cast<dispatch::Duration>(kTimerClockPeriod);
            watchdog->schedule(period, period);
        }
        if (hasLink) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "[NativeOverlay/DisplayLink] display link silent for %.2f s (display asleep?) — timer clock "
                          "on, broadcast graphics keep moving",
                          silentFor);
            log(DiagnosticLevel::warning, line);
        }
    }
    if (tick) runTick(tick);
}

void DisplayLinkDriver::runTick(const std::shared_ptr<std::function<void()>>& tick) {
    std::unique_lock lock(tickLock_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // a tick is running: this frame is skipped
    (*tick)();
}

}  // namespace platform::gpu
