#pragma once
// Hands the native overlay's newest surface to the preview views, so the
// operator's scene previews show the live overlay without drawing it again.
// Once per display refresh, while at least one view is subscribed, its tick
// looks at the surface the overlay rendered last (the broadcast overlay's, or
// the preview override's) and, when its pixels changed, queues one paint on
// the main thread that sets the surface as every subscribed view's layer
// contents. No pixels are copied.
//
// While the bomb-pot supernova plays on the program picture (which the
// overlay surface does not contain), the paint also fades the compositor's
// last encoded program frame in over each preview host view and out again.
//
// Threads: subscribing, unsubscribing, painting, refreshNow and the override
// belong to the main thread; the tick runs on the display-link driver's
// thread, never twice at once. `subscribersLock_` guards the subscriber list
// only; values that cross between the tick and the main thread are atomics
// (the override renderer has its own small lock).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/log.h"
#include "overlay/engine/preview_layer.h"

class MetalOverlayRenderer;
namespace platform::gpu {
class DisplayLinkDriver;
}
namespace platform::surface {
class Surface;
}

class NativeOverlayIOSurfaceBroadcaster : public std::enable_shared_from_this<NativeOverlayIOSurfaceBroadcaster> {
public:
    using SurfaceRef = std::shared_ptr<platform::surface::Surface>;

    // Where the broadcaster's inputs come from. `standard()` reads the program
    // compositor, the supernova trigger, the display link, the absolute clock
    // and the log; tests replace any of them.
    struct Environment {
        // The program compositor's broadcast overlay front object, or none.
        std::function<std::shared_ptr<MetalOverlayRenderer>()> broadcastRenderer;
        // The compositor's last encoded program frame (read under its lock).
        std::function<SurfaceRef()> lastProgramFrame;
        // The supernova's start in absolute seconds; none while it is idle.
        std::function<std::optional<double>()> supernovaStart;
        // The frame clock: one that runs only on the display's refresh, or
        // none when it cannot be made.
        std::function<std::shared_ptr<platform::gpu::DisplayLinkDriver>()> makeClock;
        // Absolute seconds (since 2001), the supernova's clock.
        std::function<double()> now;
        std::function<void(std::string_view line, Log::Level level)> log;

        static Environment standard();
    };

    // The one broadcaster of the process, made on first use, never destroyed.
    static NativeOverlayIOSurfaceBroadcaster& shared();
    // A broadcaster of its own (tests).
    static std::shared_ptr<NativeOverlayIOSurfaceBroadcaster> create(Environment environment);
    ~NativeOverlayIOSurfaceBroadcaster();
    NativeOverlayIOSurfaceBroadcaster(const NativeOverlayIOSurfaceBroadcaster&) = delete;
    NativeOverlayIOSurfaceBroadcaster& operator=(const NativeOverlayIOSurfaceBroadcaster&) = delete;

    // Main thread. The first subscriber starts the frame clock; the
    // unsubscription that empties the list stops it. Views are held weakly;
    // views that went away are dropped whenever the list is edited or painted.
    void subscribe(const std::shared_ptr<LayerBackedView>& view);
    void unsubscribe(const LayerBackedView* view);

    // Any thread (runs on the main thread): paints the current preview
    // surface at once, without the program picture, even when unchanged.
    void refreshNow();

    // Main thread: previews show this renderer's surface instead of the
    // broadcast overlay's (the vertical preview of the main window); the
    // caller calls refreshNow afterwards.
    void setPreviewOverrideRenderer(std::shared_ptr<MetalOverlayRenderer> renderer);
    std::shared_ptr<MetalOverlayRenderer> previewOverrideRenderer() const;

    // The clock's tick (public so tests can tick by hand).
    void broadcastTick();

    // The program picture's opacity e seconds into the supernova; none while
    // it is not shown.
    static std::optional<float> programOpacity(double elapsed);

    // Read-outs (main thread).
    bool hasDisplayLink() const { return displayLink_ != nullptr; }
    std::size_t subscriberCount() const;
    std::int64_t lastPaintedSubscribers() const { return lastPaintedSubscribers_.load(); }
    std::int64_t lastPaintedViews() const { return lastPaintedViews_.load(); }
    bool paintInFlight() const { return paintInFlight_.load(); }
    bool programShown() const { return programShown_.load(); }

private:
    explicit NativeOverlayIOSurfaceBroadcaster(Environment environment);

    struct WeakSubscriber {
        std::weak_ptr<LayerBackedView> view;
        const LayerBackedView* identity = nullptr;  // compared only, never followed
    };

    // Runs the operation now on the main thread, else queues it there
    // holding the broadcaster weakly.
    void performOnMain(std::function<void(NativeOverlayIOSurfaceBroadcaster&)> operation);
    void startDisplayLinkIfNeeded();
    void stopDisplayLink();
    // The renderer and its surface as previews take them; none when missing
    // (with the reason a failed tick reports).
    std::shared_ptr<MetalOverlayRenderer> resolveRenderer() const;
    static SurfaceRef resolveSurface(const MetalOverlayRenderer& renderer);
    void schedulePaint(SurfaceRef surface, SurfaceRef programBuffer, float programOpacity, bool programShown);
    void paintSubscribers(const SurfaceRef& surface, const SurfaceRef& programBuffer, float programOpacity);
    void recordTickFailure(std::string_view reason);
    void emitDiagnostics();

    const Environment environment_;

    // Main thread.
    std::shared_ptr<platform::gpu::DisplayLinkDriver> displayLink_;
    bool hasLoggedFirstSurface_ = false;

    mutable std::mutex subscribersLock_;  // guards subscribers_
    std::vector<WeakSubscriber> subscribers_;

    mutable std::mutex overrideLock_;  // guards previewOverrideRenderer_
    std::shared_ptr<MetalOverlayRenderer> previewOverrideRenderer_;

    // Crossing between the tick and the main thread.
    std::atomic<bool> paintInFlight_{false};
    std::atomic<bool> programShown_{false};
    std::atomic<std::uint32_t> lastSeenSurfaceSeed_{0};
    std::atomic<std::int64_t> lastPaintedSubscribers_{0};
    std::atomic<std::int64_t> lastPaintedValidWindowViews_{0};
    std::atomic<std::int64_t> lastPaintedViews_{0};

    // The tick's thread alone.
    std::int64_t failureCount_ = 0;
    std::int64_t tickCountSinceLastDiag_ = 0;
    std::set<std::uint32_t> surfaceIDsSinceLastDiag_;
    std::int64_t freshSurfaceWritesSinceLastDiag_ = 0;
    double lastFailureLogTime_ = 0;
    double lastDiagnosticLogTime_ = 0;
    std::int64_t lastDiagSubs_ = -1;
    std::int64_t lastDiagPainted_ = -1;
    std::int64_t lastDiagFreshFps_ = -1;
};
