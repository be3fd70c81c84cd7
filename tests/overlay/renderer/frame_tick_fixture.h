#pragma once
// A renderer with its own passes and no clock of its own: the test ticks it
// by hand at overlay-clock times it chooses (a pinned clock, so no pacing),
// and surfaces render states through the buffer's structural window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "overlay/engine/text_renderer.h"
#include "overlay/renderer/native_overlay_renderer.h"

namespace frame_test {

struct Pinned {
    std::shared_ptr<double> clock = std::make_shared<double>(1000);
    std::shared_ptr<NativeOverlayRenderer> renderer;

    // None when no GPU context can be made.
    static std::unique_ptr<Pinned> make(bool vertical = false, bool pin = true, bool paced = false,
                                        std::optional<double> frameRate = 30.0) {
        auto p = std::make_unique<Pinned>();
        NativeOverlayRenderer::Options options;
        options.programWidth = vertical ? 1080 : 1920;
        if (pin) options.clockPin = [clock = p->clock] { return std::optional<double>(*clock); };
        const OverlayDescriptor descriptor = vertical ? OverlayDescriptor::shortsDefault() : OverlayDescriptor{};
        p->renderer = NativeOverlayRenderer::create(descriptor, 1, frameRate, paced, options);
        if (!p->renderer) return nullptr;
        p->renderer->teardown();  // frames are ticked by hand
        return p;
    }

    // Pushes a state and waits out the buffer's windows so the next frame takes it.
    void surface(const RenderState& state) {
        renderer->renderStateBuffer.push(state);
        const double wait = std::max(RenderStateBuffer::windowSeconds(), RenderStateBuffer::actionOnDelaySeconds());
        std::this_thread::sleep_for(std::chrono::duration<double>(wait + 0.02));
    }

    void tickAt(double t, bool force = false) {
        *clock = t;
        renderer->tick(force);
    }

    // Forced frames at t until the text renderer has no glyph pending.
    void settleAt(double t) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            tickAt(t, true);
            for (int wait = 0; wait < 400 && renderer->textRenderer->hasPendingWork(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        tickAt(t, true);
    }

    // Ticks at t until no glyph is pending (a frame with pending glyphs is
    // always drawn, so the text comes on air as soon as it is ready).
    void drainGlyphsAt(double t) {
        for (int wait = 0; wait < 400 && renderer->textRenderer->hasPendingWork(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            tickAt(t);
        }
        tickAt(t);
    }

    std::uint64_t skipped() const {
        std::lock_guard guard(renderer->diagLock);
        return renderer->redrawSkipped;
    }
    std::uint64_t rendered() const { return renderer->renderedFrameCount.load(); }
};

inline SeatInfo seat(std::int64_t id, std::string name, double stack, std::vector<std::string> cards = {}) {
    SeatInfo s;
    s.seatId = id;
    s.name = std::move(name);
    s.stack = stack;
    s.cards = std::move(cards);
    s.inHand = !s.cards.empty();
    s.handIsLive = true;
    return s;
}

}  // namespace frame_test

#define FRAME_TEST_RENDERER(var, ...)                                 \
    auto var = frame_test::Pinned::make(__VA_ARGS__);                 \
    if (!var) GTEST_SKIP() << "no overlay renderer (no GPU context)"
