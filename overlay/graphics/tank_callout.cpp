#include "overlay/animator/rail_seats.h"
#include "overlay/graphics/tank_callout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/graphics/outs_strip_head.h"
#include "overlay/graphics/outs_strip_horizontal.h"
#include "overlay/graphics/outs_strip_paint.h"
#include "overlay/graphics/outs_strip_vertical.h"
#include "overlay/graphics/seat_grids.h"

namespace OutsStrip {

namespace {

constexpr const char* kWord = "TANK";
constexpr double kPi = 3.14159265358979323846;
// A glyph not rasterised yet counts this wide, so the plate does not jump much when it lands.
constexpr float kMissingGlyphWidth = 60;

float glyphWidthOr(const std::optional<TextRenderer::CachedGlyph>& glyph, float fallback) {
    return glyph ? float(glyph->width) : fallback;
}

// The head's width in units; the sports look measures the clock's digits as
// zeros, so the plate keeps its width while the clock runs.
float contentWidth(const std::string& clock, const std::optional<std::string>& name, const Context& ctx) {
    if (ctx.sports) {
        const auto [titleBox, countBox] = measureHeadText(kWord, clock, name);
        return titleBox + countBox + kHeadLean;
    }
    float width = 61 + glyphWidthOr(headWordSprite(kWord, ctx), kMissingGlyphWidth) +
                  glyphWidthOr(headCountGlyph(clock, ctx), kMissingGlyphWidth);
    if (name)
        if (auto g = headNameGlyph(*name, ctx)) width += float(g->width) + 12;
    return width;
}

}  // namespace

std::string tankClockText(double elapsed) {
    const double clamped = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, 1e15) : 0.0;
    const auto whole = static_cast<long long>(clamped);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

float tankAppear(double elapsed) {
    const double p = std::clamp((elapsed - 60) * 2, 0.0, 1.0);
    return float(1 - (1 - p) * (1 - p));
}

float tankBeat(bool sports, double elapsed) {
    if (!sports) return float(0.75 + 0.25 * std::sin(2 * kPi * elapsed));
    const double frac = elapsed - std::floor(elapsed);
    return float(0.25 + 0.55 * std::pow(std::max(std::cos(kPi * frac), 0.0), 6));
}

std::optional<TankCallout> placeTankCallout(const RenderState& state, const Context& ctx, std::int64_t tankSeatId,
                                            const Animator& animator, double elapsed, double now) {
    if (!std::isfinite(elapsed)) return std::nullopt;
    const float width = ctx.surfaceSize[0], height = ctx.surfaceSize[1];
    if (!(width > 0) || !(height > 0)) return std::nullopt;

    const bool sports = ctx.sports.has_value();
    const float appear = tankAppear(elapsed);
    TankCallout callout;
    callout.clock = tankClockText(elapsed);
    callout.glowAlpha = sports ? tankBeat(true, elapsed) : 0.35f;

    if (height <= width) {
        const auto rail = railSeatsOnAir(state, animator, now);
        const auto at =
            std::find_if(rail.begin(), rail.end(), [&](const SeatInfo& s) { return s.seatId == tankSeatId; });
        if (at == rail.end()) return std::nullopt;
        const auto pose =
            railSeatPose(state, rail, std::size_t(at - rail.begin()), animator, width, height, now);
        callout.scale = pose.scale;
        callout.opacity = appear * pose.opacity;
        callout.width = contentWidth(callout.clock, std::nullopt, ctx);
        // Just right of the plate, sliding 24 units in from the left while it comes in.
        callout.x = 8 + pose.scale * (railStripColumnX(state) + pose.offset - 24 * (1 - appear));
        callout.y = pose.y + 15 * pose.scale;
    } else {
        std::vector<SeatInfo> live;
        for (const auto& seat : state.seats)
            if (isLiveSeat(seat)) live.push_back(seat);
        const auto at =
            std::find_if(live.begin(), live.end(), [&](const SeatInfo& s) { return s.seatId == tankSeatId; });
        if (at == live.end()) return std::nullopt;
        const float lead = twoCardSeatOffset(state);
        const auto grid = momentColumnsLayout(int(live.size()), state.gameMode, lead);
        const float k = width / 1080;
        const float bottom = grid.top - std::max(lead, 5.0f) * grid.scale;
        const float hide = animator.cardCamHideProgress(now);
        callout.scale = 1.3f * k;
        callout.opacity = appear * (hide > 0.0005f ? 1 - hide : 1);
        if (!at->name.empty()) callout.name = at->name;
        callout.width = contentWidth(callout.clock, callout.name, ctx);
        callout.x = (width - callout.scale * callout.width) / 2;
        // 26 units above the grid, never above the limit under the title and
        // logo, sinking 20 units into place while it comes in.
        const float limit = outsStripTopLimit(state, bottom * k, width, height);
        callout.y = std::max(limit, (bottom - 26) * k - kHeadHeight * callout.scale) + 20 * k * (1 - appear);
    }
    if (!sports) callout.barAlpha = tankBeat(false, elapsed) * callout.opacity;
    return callout;
}

void drawTankCallout(const RenderState& state, const Context& ctx, std::int64_t tankSeatId, const Animator& animator,
                     double elapsed, double now) {
    const auto callout = placeTankCallout(state, ctx, tankSeatId, animator, elapsed, now);
    if (!callout || !(callout->opacity > 0)) return;
    const float s = callout->scale, x = callout->x, y = callout->y;
    drawOutsStripHead(kWord, callout->clock, callout->name, callout->width, s, callout->opacity, callout->glowAlpha, x,
                      y, 0, ctx);
    if (ctx.sports || !(callout->barAlpha > 0)) return;
    // The tank bar: a red stripe over the plate's gold stripe, leaning with the plate.
    const float a = callout->barAlpha;
    const OverlayColor top{0.93f * a, 0.22f * a, 0.2f * a, a}, bottom{0.62f * a, 0.08f * a, 0.08f * a, a};
    auto at = [&](float u, float v) { return Point2{x + u * s, y + v * s}; };
    paint::solidQuad(ctx, {at(kHeadLean, 0), at(kHeadLean + 7, 0), at(7, kHeadHeight), at(0, kHeadHeight)},
                     {top, top, bottom, bottom});
}

}  // namespace OutsStrip
