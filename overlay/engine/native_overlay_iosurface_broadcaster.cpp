#include "overlay/engine/native_overlay_iosurface_broadcaster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "overlay/animator/supernova_fx.h"
#include "overlay/engine/metal_overlay_renderer.h"
#include "overlay/engine/native_overlay_broadcast_preview.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"
#include "platform/gpu/display_link_driver.h"
#include "platform/surface/surface.h"
#include "video/compositor/video_compositor.h"

namespace {

constexpr double kLogWindowSeconds = 5;
constexpr std::string_view kTag = "[NativeOverlayIOSurfaceBroadcaster] ";

// Seconds since 2001-01-01, the clock of the supernova's start.
double absoluteNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

}  // namespace

NativeOverlayIOSurfaceBroadcaster::Environment NativeOverlayIOSurfaceBroadcaster::Environment::standard() {
    Environment e;
    e.broadcastRenderer = [] { return VideoCompositor::shared().metalOverlayRenderer(); };
    e.lastProgramFrame = [] { return VideoCompositor::shared().lastEncodedBroadcastBuffer(); };
    e.supernovaStart = [] { return overlay::animator::supernovaStartTime(); };
    e.makeClock = [] { return platform::gpu::DisplayLinkDriver::create(/*keepsTimeWhenDisplaySleeps=*/false); };
    e.now = absoluteNow;
    e.log = [](std::string_view line, Log::Level level) { Log::write(Log::general, line, level); };
    return e;
}

NativeOverlayIOSurfaceBroadcaster& NativeOverlayIOSurfaceBroadcaster::shared() {
    // Never destroyed: its clock may still tick while the process exits.
    static const auto* instance = new std::shared_ptr<NativeOverlayIOSurfaceBroadcaster>(create(Environment::standard()));
    return **instance;
}

std::shared_ptr<NativeOverlayIOSurfaceBroadcaster> NativeOverlayIOSurfaceBroadcaster::create(Environment environment) {
    return std::shared_ptr<NativeOverlayIOSurfaceBroadcaster>(new NativeOverlayIOSurfaceBroadcaster(std::move(environment)));
}

NativeOverlayIOSurfaceBroadcaster::NativeOverlayIOSurfaceBroadcaster(Environment environment)
    : environment_(std::move(environment)) {}

NativeOverlayIOSurfaceBroadcaster::~NativeOverlayIOSurfaceBroadcaster() {
    if (displayLink_) displayLink_->stop();
}

// ---- Subscribers (main thread) -------------------------------------------------------

void NativeOverlayIOSurfaceBroadcaster::subscribe(const std::shared_ptr<LayerBackedView>& view) {
    if (!view) return;
    {
        std::lock_guard guard(subscribersLock_);
        std::erase_if(subscribers_, [](const WeakSubscriber& s) { return s.view.expired(); });
        const bool listed = std::any_of(subscribers_.begin(), subscribers_.end(),
                                        [&](const WeakSubscriber& s) { return s.identity == view.get(); });
        if (!listed) subscribers_.push_back({view, view.get()});
    }
    if (!displayLink_) performOnMain([](NativeOverlayIOSurfaceBroadcaster& self) { self.startDisplayLinkIfNeeded(); });
}

void NativeOverlayIOSurfaceBroadcaster::unsubscribe(const LayerBackedView* view) {
    bool empty;
    {
        std::lock_guard guard(subscribersLock_);
        std::erase_if(subscribers_,
                      [&](const WeakSubscriber& s) { return s.identity == view || s.view.expired(); });
        empty = subscribers_.empty();
    }
    if (empty) performOnMain([](NativeOverlayIOSurfaceBroadcaster& self) { self.stopDisplayLink(); });
}

std::size_t NativeOverlayIOSurfaceBroadcaster::subscriberCount() const {
    std::lock_guard guard(subscribersLock_);
    return subscribers_.size();
}

void NativeOverlayIOSurfaceBroadcaster::performOnMain(std::function<void(NativeOverlayIOSurfaceBroadcaster&)> operation) {
    if (platform::dispatch::isMainThread()) {
        operation(*this);
        return;
    }
    std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> weak = weak_from_this();
    platform::dispatch::DispatchQueue::main().async([weak, operation = std::move(operation)] {
        if (auto self = weak.lock()) operation(*self);
    });
}

void NativeOverlayIOSurfaceBroadcaster::startDisplayLinkIfNeeded() {
    if (displayLink_) return;
    auto driver = environment_.makeClock ? environment_.makeClock() : nullptr;
    if (!driver) {
        environment_.log(std::string(kTag) + "DisplayLinkDriver init failed — preview will not update",
                         Log::Level::error);
        return;
    }
    displayLink_ = driver;
    std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> weak = weak_from_this();
    driver->start([weak] {
        if (auto self = weak.lock()) self->broadcastTick();
    });
}

void NativeOverlayIOSurfaceBroadcaster::stopDisplayLink() {
    if (displayLink_) displayLink_->stop();
    displayLink_.reset();
}

// ---- Override and refresh --------------------------------------------------------------

void NativeOverlayIOSurfaceBroadcaster::setPreviewOverrideRenderer(std::shared_ptr<MetalOverlayRenderer> renderer) {
    std::lock_guard guard(overrideLock_);
    previewOverrideRenderer_ = std::move(renderer);
}

std::shared_ptr<MetalOverlayRenderer> NativeOverlayIOSurfaceBroadcaster::previewOverrideRenderer() const {
    std::lock_guard guard(overrideLock_);
    return previewOverrideRenderer_;
}

void NativeOverlayIOSurfaceBroadcaster::refreshNow() {
    performOnMain([](NativeOverlayIOSurfaceBroadcaster& self) {
        auto renderer = self.resolveRenderer();
        auto surface = renderer ? resolveSurface(*renderer) : nullptr;
        if (!surface) return;
        // The next tick then counts the surface as fresh.
        self.lastSeenSurfaceSeed_.store(0);
        self.paintSubscribers(surface, nullptr, 0);
    });
}

std::shared_ptr<MetalOverlayRenderer> NativeOverlayIOSurfaceBroadcaster::resolveRenderer() const {
    if (auto preview = previewOverrideRenderer()) return preview;
    return environment_.broadcastRenderer ? environment_.broadcastRenderer() : nullptr;
}

NativeOverlayIOSurfaceBroadcaster::SurfaceRef NativeOverlayIOSurfaceBroadcaster::resolveSurface(
    const MetalOverlayRenderer& renderer) {
    if (auto surface = renderer.latestPreviewIOSurface()) return surface;
    return renderer.latestIOSurface();
}

// ---- The tick (clock thread) -----------------------------------------------------------

std::optional<float> NativeOverlayIOSurfaceBroadcaster::programOpacity(double e) {
    if (!(e >= 0) || e >= 4.55) return std::nullopt;  // also refuses a NaN
    double opacity;
    if (e < 0.2) opacity = e / 0.2;
    else if (e < 4.25) opacity = 1;
    else opacity = 1 - (e - 4.25) / 0.3;
    return static_cast<float>(opacity);
}

void NativeOverlayIOSurfaceBroadcaster::broadcastTick() {
    ++tickCountSinceLastDiag_;
    const auto override = previewOverrideRenderer();
    const auto renderer = override ? override : environment_.broadcastRenderer ? environment_.broadcastRenderer() : nullptr;
    if (!renderer) {
        recordTickFailure("broadcastMetalRenderer=nil");
        return;
    }
    auto surface = resolveSurface(*renderer);
    if (!surface) {
        recordTickFailure("latestPreviewIOSurface+latestIOSurface=nil");
        return;
    }
    surfaceIDsSinceLastDiag_.insert(surface->id());
    const std::uint32_t seed = surface->seed();
    const bool fresh = seed != lastSeenSurfaceSeed_.load();
    if (fresh) {
        ++freshSurfaceWritesSinceLastDiag_;
        lastSeenSurfaceSeed_.store(seed);
    }
    emitDiagnostics();
    // At most one paint queued on the main thread at a time.
    if (paintInFlight_.load()) return;

    float opacity = 0;
    if (!override && environment_.supernovaStart) {
        if (auto start = environment_.supernovaStart())
            opacity = programOpacity(environment_.now() - *start).value_or(0.0f);
    }
    if (opacity > 0) {
        schedulePaint(surface, environment_.lastProgramFrame ? environment_.lastProgramFrame() : nullptr, opacity, true);
    } else if (fresh || programShown_.load()) {
        // Also once more after the program picture was shown, to hide it.
        schedulePaint(surface, nullptr, 0, false);
    }
}

void NativeOverlayIOSurfaceBroadcaster::schedulePaint(SurfaceRef surface, SurfaceRef programBuffer, float opacity,
                                                      bool programShown) {
    programShown_.store(programShown);
    paintInFlight_.store(true);
    std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> weak = weak_from_this();
    platform::dispatch::DispatchQueue::main().async(
        [weak, surface = std::move(surface), programBuffer = std::move(programBuffer), opacity] {
            auto self = weak.lock();
            if (!self) return;
            self->paintSubscribers(surface, programBuffer, opacity);
            self->paintInFlight_.store(false);
        });
}

void NativeOverlayIOSurfaceBroadcaster::recordTickFailure(std::string_view reason) {
    ++failureCount_;
    const double now = environment_.now();
    if (now - lastFailureLogTime_ < kLogWindowSeconds) return;
    lastFailureLogTime_ = now;
    environment_.log(std::string(kTag) + "tick failed (" + std::to_string(failureCount_) +
                         "x in last 5s): " + std::string(reason),
                     Log::Level::warning);
    failureCount_ = 0;
}

void NativeOverlayIOSurfaceBroadcaster::emitDiagnostics() {
    const double now = environment_.now();
    const double elapsed = now - lastDiagnosticLogTime_;
    if (elapsed < kLogWindowSeconds) return;
    lastDiagnosticLogTime_ = now;
    const double ticksPerSecond = double(tickCountSinceLastDiag_) / elapsed;
    const double freshPerSecond = double(freshSurfaceWritesSinceLastDiag_) / elapsed;
    const auto rounded = static_cast<std::int64_t>(std::llround(freshPerSecond));
    const std::int64_t subs = lastPaintedSubscribers_.load();
    const std::int64_t valid = lastPaintedValidWindowViews_.load();
    const std::int64_t painted = lastPaintedViews_.load();
    if (subs != lastDiagSubs_ || painted != lastDiagPainted_ || rounded != lastDiagFreshFps_) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "diag — subscribers=%d, validWindowViews=%d, painted=%d | ticks/s=%.1f | freshFrames/s=%.1f | "
                      "distinctSurfaceIDs=%d",
                      int(subs), int(valid), int(painted), ticksPerSecond, freshPerSecond,
                      int(surfaceIDsSinceLastDiag_.size()));
        environment_.log(std::string(kTag) + line, Log::Level::default_);
        lastDiagSubs_ = subs;
        lastDiagPainted_ = painted;
        lastDiagFreshFps_ = rounded;
    }
    tickCountSinceLastDiag_ = 0;
    freshSurfaceWritesSinceLastDiag_ = 0;
    surfaceIDsSinceLastDiag_.clear();
}

// ---- The paint (main thread) -----------------------------------------------------------

void NativeOverlayIOSurfaceBroadcaster::paintSubscribers(const SurfaceRef& surface, const SurfaceRef& programBuffer,
                                                         float programOpacity) {
    std::vector<WeakSubscriber> listed;
    {
        std::lock_guard guard(subscribersLock_);
        std::erase_if(subscribers_, [](const WeakSubscriber& s) { return s.view.expired(); });
        listed = subscribers_;
    }
    if (listed.empty()) return;

    const bool showProgram = programOpacity > 0 && programBuffer;
    std::int64_t validCount = 0;
    for (const auto& entry : listed) {
        auto view = entry.view.lock();
        if (!view || !view->inWindow) continue;
        ++validCount;
        if (view->layer) {
            // Assigned afresh on every paint, so the drawing side reads the
            // surface's new pixels even though it is the same surface.
            view->layer->setContents(nullptr);
            view->layer->setContents(surface);
        }
        auto* host = dynamic_cast<NativeBroadcastPreviewHostView*>(view.get());
        if (!host) continue;
        if (showProgram) {
            host->programLayer->frame = view->layer ? view->layer->bounds() : view->bounds();
            host->programLayer->setContents(programBuffer);
            host->programLayer->opacity = programOpacity;
            host->programBuffer = programBuffer;
        } else {
            host->hideProgram();
        }
        if (!host->didReceiveFirstSurface) {
            host->didReceiveFirstSurface = true;
            if (view->layer) view->layer->backgroundColor = PreviewLayer::clearColor;
        }
    }

    if (!hasLoggedFirstSurface_) {
        hasLoggedFirstSurface_ = true;
        environment_.log(std::string(kTag) + "FIRST surface broadcast — IOSurface=" + std::to_string(surface->id()) +
                             " " + std::to_string(surface->width()) + "\u00D7" + std::to_string(surface->height()) +
                             ", subscribers=" + std::to_string(listed.size()) +
                             ", validWindowViews=" + std::to_string(validCount) +
                             ", painted=" + std::to_string(validCount),
                         Log::Level::default_);
    }
    lastPaintedSubscribers_.store(static_cast<std::int64_t>(listed.size()));
    lastPaintedValidWindowViews_.store(validCount);
    lastPaintedViews_.store(validCount);
}
