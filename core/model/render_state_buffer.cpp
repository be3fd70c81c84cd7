#include "core/model/render_state_buffer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/model/render_clock.h"
#include "core/services/log.h"

namespace {

std::string optionalSeat(const std::optional<std::int64_t>& seat) {
    return seat ? "Optional(" + std::to_string(*seat) + ")" : "nil";
}

std::string milliseconds(double seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.0fms", seconds * 1000.0);
    return buffer;
}

void trace(const std::string& line) { Log::write(Log::general, line, Log::Level::default_); }

}  // namespace

std::optional<double> RenderStateBuffer::parseMilliseconds(const char* text) {
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value < 0) return std::nullopt;
    return value / 1000.0;
}

double RenderStateBuffer::windowSeconds() {
    static const double seconds = parseMilliseconds(std::getenv("FC_WINDOW_MS")).value_or(0.2);
    return seconds;
}

double RenderStateBuffer::actionOnDelaySeconds() {
    static const double seconds = parseMilliseconds(std::getenv("FC_ACTIONON_MS")).value_or(0.016);
    return seconds;
}

bool RenderStateBuffer::latencyTraceEnabled() {
    static const bool enabled = std::getenv("FC_LAT_TRACE") != nullptr;
    return enabled;
}

RenderStateBuffer::RenderStateBuffer() : RenderStateBuffer(steadyClockSeconds) {}

RenderStateBuffer::RenderStateBuffer(SteadyClock clock)
    : RenderStateBuffer(std::move(clock), windowSeconds(), actionOnDelaySeconds()) {}

RenderStateBuffer::RenderStateBuffer(SteadyClock clock, double window, double actionOnDelay)
    : clock_(std::move(clock)), delaySeconds_(window), actionOnDelaySeconds_(actionOnDelay) {}

void RenderStateBuffer::push(const RenderState& state) {
    const double now = clock_();
    const bool tracing = latencyTraceEnabled();
    std::lock_guard guard(lock_);

    // Looks and the ad break go on air at once (the looks only once a built state is up).
    if (current_.publishedAt > 0) {
        current_.skin = state.skin;
        current_.sportsMode = state.sportsMode;
    }
    current_.adBreak = state.adBreak;

    if (state.actionOnSeat == surfacedActionOn_) {
        if (hasActionOnPending_ && tracing) {
            trace("[FLICKER] actionOn revert absorbed (pendingAge=" + milliseconds(now - pendingActionOnSince_) + ") " +
                  optionalSeat(surfacedActionOn_) + "->" + optionalSeat(pendingActionOnValue_));
        }
        hasActionOnPending_ = false;
    } else if (!hasActionOnPending_ || state.actionOnSeat != pendingActionOnValue_) {
        pendingActionOnValue_ = state.actionOnSeat;
        hasActionOnPending_ = true;
        pendingActionOnSince_ = now;
    }

    if (state.sameShape(current_)) {
        if (pending_ && tracing) {
            trace("[FLICKER] absorbed revert (pendingAge=" + milliseconds(now - pendingSince_) +
                  ") field=" + current_.shapeDifference(*pending_));
        }
        current_.mergeLiveFieldsFrom(state);
        pending_.reset();
    } else if (!pending_ || !state.sameShape(*pending_)) {
        pending_ = state;
        pendingSince_ = now;
    } else {
        pending_->mergeLiveFieldsFrom(state);
    }
}

RenderState RenderStateBuffer::stateForFrame() {
    const double now = clock_();
    const bool tracing = latencyTraceEnabled();
    std::lock_guard guard(lock_);
    if (pending_ && now - pendingSince_ >= delaySeconds_) {
        if (tracing) {
            trace("[LAT] fast promote realized=" + milliseconds(now - pendingSince_) +
                  " (delay=" + milliseconds(delaySeconds_) + ")");
        }
        current_ = std::move(*pending_);
        pending_.reset();
    }
    if (hasActionOnPending_ && now - pendingActionOnSince_ >= actionOnDelaySeconds_) {
        if (tracing) {
            trace("[LAT] actionOn promote realized=" + milliseconds(now - pendingActionOnSince_) +
                  " (delay=" + milliseconds(actionOnDelaySeconds_) + ")");
        }
        surfacedActionOn_ = pendingActionOnValue_;
        hasActionOnPending_ = false;
    }
    current_.actionOnSeat = surfacedActionOn_;
    return current_;
}
