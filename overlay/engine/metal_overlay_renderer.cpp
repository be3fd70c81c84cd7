#include "overlay/engine/metal_overlay_renderer.h"

#include <chrono>

#include "platform/dispatch/dispatch_queue.h"

MetalOverlayRenderer::MetalOverlayRenderer(OverlayStateHold hold, ConfigurationFields configure,
                                           std::unique_ptr<RenderStateBuffer> buffer)
    : hold_(std::move(hold)),
      configure_(std::move(configure)),
      buffer_(buffer ? std::move(buffer) : std::make_unique<RenderStateBuffer>()) {}

MetalOverlayRenderer::~MetalOverlayRenderer() { stop(); }

void MetalOverlayRenderer::pushState() {
    if (!hold_) return;
    std::optional<GameStateSnapshot> snapshot = hold_();
    if (!snapshot) return;
    RenderState state = RenderState::build(*snapshot);
    if (configure_) configure_(state);

    // Seats that acted voluntarily stay marked for the rest of the hand.
    const bool handRunning = state.handPhase == "active" || state.handPhase == "showdown";
    if (!handRunning) actedThisHand_.clear();
    for (auto& seat : state.seats) {
        if (handRunning && seat.actedVoluntarily()) actedThisHand_.insert(seat.seatId);
        seat.actedEarlierThisHand = actedThisHand_.contains(seat.seatId);
    }
    buffer_->push(state);
}

void MetalOverlayRenderer::start() {
    if (timerAlive_) return;
    timerAlive_ = std::make_shared<bool>(true);
    scheduleNextTick();
}

void MetalOverlayRenderer::stop() {
    if (timerAlive_) *timerAlive_ = false;
    timerAlive_.reset();
}

void MetalOverlayRenderer::scheduleNextTick() {
    std::weak_ptr<bool> alive = timerAlive_;
    const auto interval = std::chrono::duration_cast<platform::dispatch::Duration>(
        std::chrono::duration<double>(stateIntervalSeconds));
    platform::dispatch::DispatchQueue::main().asyncAfter(interval, [this, alive] {
        auto token = alive.lock();
        if (!token || !*token) return;
        pushState();
        scheduleNextTick();
    });
}
