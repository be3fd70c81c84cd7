#pragma once
// Sits between the overlay front object, which pushes a fresh render state
// about every 1/30 s on the main thread, and the renderer's frame tick, which
// takes one state per frame on its own thread. Live values (money, clock,
// looks) pass at once; a change of the hand's structure waits a short window
// and is dropped if the state returns to what is on air first; the player to
// act has its own shorter delay. Windows run on the steady clock.
#include <functional>
#include <mutex>
#include <optional>

#include "core/model/render_state.h"

class RenderStateBuffer {
public:
    // Seconds on a steady clock; tests inject their own.
    using SteadyClock = std::function<double()>;

    RenderStateBuffer();
    explicit RenderStateBuffer(SteadyClock clock);
    RenderStateBuffer(SteadyClock clock, double windowSeconds, double actionOnDelaySeconds);

    void push(const RenderState& state);
    RenderState stateForFrame();

    // Process-wide settings from FC_WINDOW_MS, FC_ACTIONON_MS and FC_LAT_TRACE, read once.
    static double windowSeconds();
    static double actionOnDelaySeconds();
    static bool latencyTraceEnabled();
    // Milliseconds text as the environment gives it, in seconds; none unless a
    // whole decimal number of at least 0.
    static std::optional<double> parseMilliseconds(const char* text);

private:
    SteadyClock clock_;
    std::mutex lock_;  // guards every field below
    RenderState current_ = RenderState::empty();
    std::optional<RenderState> pending_;
    double pendingSince_ = 0;
    double delaySeconds_;
    std::optional<std::int64_t> surfacedActionOn_;
    std::optional<std::int64_t> pendingActionOnValue_;
    bool hasActionOnPending_ = false;
    double pendingActionOnSince_ = 0;
    double actionOnDelaySeconds_;
};
