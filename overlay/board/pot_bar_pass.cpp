#include "overlay/board/pot_bar_pass.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "overlay/engine/card_atlas.h"
#include "overlay/engine/format_amount.h"
#include "overlay/engine/overlay_layout.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/graphics/pot_bar.h"
#include "overlay/moments/overlay_language.h"

namespace overlay::board {

namespace {

const OverlayColor kWhite{1, 1, 1, 1};
const OverlayColor kClear{0, 0, 0, 0};

struct Slot {
    Point2 centre;
    bool hidden = false;
};

// What this frame's pass decided for the bar and its cards.
struct BarFrame {
    PotBar::Layout layout;
    bool twoBoards = false, sports = false;
    Point2 sportsOffset{0, 0};
    float dy = 0, opacity = 1;
    std::vector<Slot> slots;
    LayoutSize cardSize;
};

std::vector<LocalPoint> poly(std::initializer_list<PotBar::Point> points) {
    std::vector<LocalPoint> out;
    for (const auto& p : points) out.push_back({p[0], p[1]});
    return out;
}

std::optional<TextRenderer::CachedGlyph> glyph(const BoardFrame& frame, const std::string& text, double size, bool bold,
                                               std::uint32_t color,
                                               const std::optional<TextRenderer::GlyphGradient>& gradient) {
    if (!frame.text || text.empty()) return std::nullopt;
    TextRenderer::Key key;
    key.text = text;
    key.fontSize = size;
    key.bold = bold;
    key.color = color;
    key.shadowOffsetX = 1, key.shadowOffsetY = 1, key.shadowBlur = 1, key.shadowColor = 0xB3000000;
    key.gradient = gradient;
    auto g = frame.text->texture(key, false, false);
    if (!g || !g->texture) return std::nullopt;
    return g;
}

void drawGlyphAt(const BoardFrame& frame, const TextRenderer::CachedGlyph& g, float left, float centreY, float scale,
                 float opacity) {
    const float w = float(g.width) * scale, h = float(g.height) * scale;
    emitTriangles(*frame.encoder, frame.pso.textured,
                  makeQuadVertices(left, centreY - h / 2, left + w, centreY + h / 2, {opacity, opacity, opacity, opacity}),
                  frame.surfaceSize, g.texture);
}

std::array<float, 4> mirroredUV(std::array<float, 4> uv, bool mirrored) {
    if (mirrored) std::swap(uv[0], uv[2]);
    return uv;
}

void drawBoardCards(const RenderState& state, BoardFrame& frame, const BarFrame& bar) {
    auto& encoder = *frame.encoder;
    BoardAnimation& animation = *frame.animation;
    const auto& sheet = SkinTheme::current().sheet;
    const float cw = bar.cardSize.width, ch = bar.cardSize.height;
    const double now = frame.now;
    auto codeAt = [&](int i) { return PotBar::boardCard(i, bar.twoBoards, state).value_or(""); };

    if (frame.atlas && !bar.slots.empty()) {
        for (size_t i = 0; i < bar.slots.size(); ++i) {
            const Slot& slot = bar.slots[i];
            if (slot.hidden) continue;
            const float g = animation.outsCardGlow(codeAt(int(i)), now) * bar.opacity;
            if (!(g > 0.002f)) continue;
            const OverlayColor color = scaleColor(sheet.outsHitGlow, g);
            const float grow = 0.08f * cw;
            const float x = slot.centre[0] - cw / 2 - grow, y = slot.centre[1] - ch / 2 - grow;
            const float w = cw + 2 * grow, h = ch + 2 * grow;
            drawShadowRoundedRect(encoder, frame.pso.shadow, frame.surfaceSize, x, y, w, h, grow, 0.06f * cw, color);
            drawShadowRoundedRect(encoder, frame.pso.shadow, frame.surfaceSize, x, y, w, h, grow, 0.16f * cw, color);
            drawShadowRoundedRect(encoder, frame.pso.shadow, frame.surfaceSize, x, y, w, h, grow, 0.4f * cw,
                                  scaleColor(color, 0.85f));
        }
    }

    for (size_t i = 0; i < bar.slots.size(); ++i) {
        const Slot& slot = bar.slots[i];
        if (slot.hidden) continue;
        const Point2 c = slot.centre;
        const std::string code = codeAt(int(i));
        const float grey = std::clamp(animation.boardGrey(int(i), now), 0.0f, 1.0f);
        const auto flip = animation.boardCardFlip(int(i), now);
        const float sx = flip ? flip->scaleX : 1, sy = flip ? flip->scaleY : 1, skew = flip ? flip->skew : 0;
        const float x = c[0] - sx * cw / 2, y = c[1] - sy * ch / 2, w = sx * cw, h = sy * ch;
        if (!frame.atlas) {
            emitTriangles(encoder, frame.pso.solid,
                          makeQuadVertices(c[0] - cw / 2, c[1] - ch / 2, c[0] + cw / 2, c[1] + ch / 2,
                                           sheet.surfaceCardBack),
                          frame.surfaceSize);
            continue;
        }
        const CardAtlas& atlas = *frame.atlas;
        if (!code.empty())
            drawRoundedRectDropShadow(encoder, frame.pso.shadow, x, y, w, h, 4, 1, frame.surfaceSize, 2, 3, 3, 0.55f);
        if (code.empty()) {
            // A board being cleared or dealt keeps its latched card up until its flip ends.
            const auto bulk = animation.bulkFlip(int(i), now);
            if (!bulk) continue;
            const auto face = atlas.uvRect(bulk->latchedCard);
            if (!face || bulk->shown <= 0.001f) continue;
            const float bw = std::fabs(bulk->scaleX) * cw, bh = bulk->scaleY * ch;
            drawCardQuad(encoder, frame.pso.textured, atlas.texture, frame.pso.cardDim, frame.surfaceSize,
                         c[0] - bw / 2, c[1] - bh / 2, bw, bh, mirroredUV(*face, bulk->mirrored), grey, 1);
            continue;
        }
        const auto face = atlas.uvRect(code);
        if ((flip && !flip->faceUp) || !face) {
            drawSkewedCardQuad(encoder, frame.pso.textured, atlas.texture, nullptr, frame.surfaceSize, x, y, w, h,
                               atlas.backUVRect(), 0, skew);
        } else {
            drawSkewedCardQuad(encoder, frame.pso.textured, atlas.texture, frame.pso.cardDim, frame.surfaceSize, x, y,
                               w, h, *face, flip ? 0 : grey, skew);
        }
    }
}

void drawPlate(const RenderState& state, BoardFrame& frame, const BarFrame& bar) {
    auto& encoder = *frame.encoder;
    const auto& sheet = SkinTheme::current().sheet;
    const auto& L = bar.layout;
    const float a = bar.opacity;
    const SeatPlacement shift{0, bar.dy, 1, 0, 0};
    const float t = std::clamp((L.textCenterY - L.trapNW[1]) / std::max(L.trapSE[1] - L.trapNE[1], 1.0f), 0.0f, 1.0f);
    auto metal = [&](const std::vector<LocalPoint>& polygon, const OverlayColor& top, const OverlayColor& mid,
                     const OverlayColor& bottom) {
        fillVerticalGradient(encoder, frame.pso.solid, frame.surfaceSize, polygon, shift,
                             {{0, scaleColor(top, a)}, {t, scaleColor(mid, a)}, {1, scaleColor(bottom, a)}});
    };
    const auto trap = poly({L.trapNW, L.trapNE, L.trapSE, L.trapSW});
    metal(trap, sheet.metalLightTop, sheet.metalLightMid, sheet.metalLightBottom);
    const std::vector<LocalPoint> face{{L.trapNW[0] + 1, L.trapNW[1] + 1},
                                       {L.trapNE[0] - 1, L.trapNE[1] + 1},
                                       {L.trapSE[0] - 1, L.trapSE[1] - 1},
                                       {L.trapSW[0] + 1, L.trapSW[1] - 1}};
    metal(face, sheet.metalDarkTop, sheet.metalDarkMid, sheet.metalDarkBottom);
    fillPolygon(encoder, frame.pso.hatch, frame.surfaceSize, poly({L.hatchNW, L.hatchNE, L.hatchSE, L.hatchSW}), shift,
                kClear);
    if (bar.sports) {
        const float top = face[0][1], bottom = face[2][1];
        fillRowBand(encoder, frame.pso.solid, frame.surfaceSize, face, shift, top, L.textCenterY,
                    scaleColor(kWhite, 0.2f * a), kClear);
        fillRowBand(encoder, frame.pso.solid, frame.surfaceSize, trap, shift, L.trapNW[1], L.trapNW[1] + 2,
                    scaleColor({0.108f, 0.189f, 0.297f, 0.9f}, a), scaleColor(kWhite, 0.5f * a));
        fillRowBand(encoder, frame.pso.solid, frame.surfaceSize, face, shift, bottom - 10, bottom, kClear,
                    scaleColor({0.054f, 0.0945f, 0.1485f, 0.45f}, a));
        fillRowBand(encoder, frame.pso.solid, frame.surfaceSize, face, shift, bottom - 3, bottom,
                    scaleColor({0.12f, 0.21f, 0.33f, 1}, a), scaleColor({0.12f, 0.21f, 0.33f, 1}, a));
    }
    (void)state;
}

void drawTexts(const RenderState& state, BoardFrame& frame, const BarFrame& bar, bool hasBoardCard) {
    const auto& sheet = SkinTheme::current().sheet;
    const auto& L = bar.layout;
    const GameMode mode = state.mode();
    const double pot = frame.animation->displayPot(hasBoardCard, std::isfinite(state.pot) ? state.pot : 0);
    auto value = glyph(frame, formatAmountCompact(pot), L.valueSize, true, packColorARGB32(sheet.gold),
                       sheet.plateGradient);
    const bool bomb = mode.isBombPot() && state.bombPotAmount > 0;
    const bool showBlinds = bomb || state.smallBlind > 0 || state.bigBlind > 0;
    const auto blindsText = PotBar::blindsOrAnteText(showBlinds, bomb, state);
    auto blinds = blindsText ? glyph(frame, *blindsText, L.blindsSize, false, 0xFFFFFFFF, std::nullopt) : std::nullopt;
    auto label = glyph(frame, localizeOverlayText("POT"), L.labelSize, false, 0xFFFFFFFF, std::nullopt);
    auto width = [](const std::optional<TextRenderer::CachedGlyph>& g) { return g ? float(g->width) : 0.0f; };

    const float wm = L.wordmarkSize[0], gap = 0.22f * wm;
    const float valueX = std::max(L.valueLeftX, L.labelLeftX + width(label) + 8);
    const float right = blinds ? L.blindsRightX - width(blinds) - gap : L.blindsRightX;
    const bool wordmarkShown = !state.hideFCWordmark && !bar.sports;
    const float avail = right - valueX - (wordmarkShown ? 0.6f * wm + gap : 0);
    const float valueWidth = width(value);
    const float k = avail > 0 && avail < valueWidth ? std::max(avail / valueWidth, 0.72f) : 1;
    const float textOpacity = bar.sports ? bar.opacity : 1;

    if (wordmarkShown) {
        const auto fit = PotBar::wordmarkFit(true, L, valueX, valueWidth, k, gap, right, 0.6f);
        const float w = L.wordmarkSize[0] * fit.scale, h = L.wordmarkSize[1] * fit.scale;
        const float cx = L.wordmarkCenter[0] + fit.dx, cy = L.wordmarkCenter[1];
        const auto quad = makeQuadVertices(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2,
                                           frame.wordmark ? kWhite : sheet.strokeNeutral);
        if (frame.wordmark) emitTriangles(*frame.encoder, frame.pso.textured, quad, frame.surfaceSize, frame.wordmark);
        else emitTriangles(*frame.encoder, frame.pso.solid, quad, frame.surfaceSize);
    }
    if (label) drawGlyphAt(frame, *label, L.labelLeftX, L.textCenterY, 1, textOpacity);
    if (value) drawGlyphAt(frame, *value, valueX, L.textCenterY, k, textOpacity);
    if (blinds) drawGlyphAt(frame, *blinds, L.blindsRightX - width(blinds), L.textCenterY, 1, 0.8f * textOpacity);
}

}  // namespace

void drawCardQuad(OverlayEncoder& encoder, const PSO& base, const std::shared_ptr<platform::gpu::Texture>& texture,
                  const PSO& dimPipeline, SurfaceSize size, float x, float y, float w, float h,
                  const std::array<float, 4>& uv, float dim, float opacity) {
    dim = std::clamp(dim, 0.0f, 1.0f);
    auto v = makeQuadVertices(x, y, x + w, y + h, {opacity, opacity, opacity, opacity});
    for (auto& q : v) q.u = q.u < 0.5f ? uv[0] : uv[2], q.v = q.v < 0.5f ? uv[1] : uv[3];
    if (dim > 0.001f && dimPipeline) {
        const float params[2] = {dim, 1 - dim / 2};
        encoder.setFragmentBytes(params, sizeof params, 0);
        emitTriangles(encoder, dimPipeline, v, size, texture);
    } else {
        emitTriangles(encoder, base, v, size, texture);
    }
}

void drawSkewedCardQuad(OverlayEncoder& encoder, const PSO& base, const std::shared_ptr<platform::gpu::Texture>& texture,
                        const PSO& dimPipeline, SurfaceSize size, float x, float y, float w, float h,
                        const std::array<float, 4>& uv, float dim, float skew) {
    dim = std::clamp(dim, 0.0f, 1.0f);
    auto v = makeQuadVertices(x, y, x + w, y + h, kWhite);
    for (auto& q : v) {
        const bool top = q.v < 0.5f;
        q.x += (top ? -1.0f : 1.0f) * skew * h / 2;
        q.u = q.u < 0.5f ? uv[0] : uv[2], q.v = top ? uv[1] : uv[3];
    }
    if (dim > 0.001f && dimPipeline) {
        const float params[2] = {dim, 1 - dim / 2};
        encoder.setFragmentBytes(params, sizeof params, 0);
        emitTriangles(encoder, dimPipeline, v, size, texture);
    } else {
        emitTriangles(encoder, base, v, size, texture);
    }
}

void drawPotBar(const RenderState& state, BoardFrame& frame) {
    if (!frame.encoder) return;
    static thread_local BoardAnimation still;
    BoardAnimation& animation = frame.animation ? *frame.animation : still;
    BoardAnimation* saved = frame.animation;
    frame.animation = &animation;
    struct Restore {
        BoardFrame& f;
        BoardAnimation* a;
        ~Restore() { f.animation = a; }
    } restore{frame, saved};

    const float W = frame.surfaceSize[0], H = frame.surfaceSize[1];
    const double now = frame.now;
    BarFrame bar;
    bar.layout = PotBar::chooseLayout(state, W, H);
    bar.twoBoards = bar.layout.twoBoards();
    const bool horizontal = W > H;
    bar.sports = state.sportsMode && horizontal;
    if (bar.sports) {
        const auto squared = bar.layout.squared();
        bar.sportsOffset = {bar.layout.trapNW[0] - squared.trapNW[0], bar.layout.trapNW[1] - squared.trapNW[1]};
    }
    float shelf = 0;
    if (bar.sports) {
        const float c = std::clamp(std::isfinite(animation.sportsShelfAlpha()) ? animation.sportsShelfAlpha() : 0.0f,
                                   0.0f, 1.0f);
        const auto& L = bar.layout;
        const float run = (L.trapNE[1] - 845) * (L.trapNE[0] - L.trapSE[0]) / std::max(L.trapSE[1] - L.trapNE[1], 1.0f);
        shelf = -(c * c * (3 - 2 * c)) * std::max(run, 0.0f);
    }
    animation.setSportsBoardOffsets(bar.sportsOffset[1], bar.sportsOffset[0] + shelf);
    if (shelf != 0) bar.layout = bar.layout.offsetBy(shelf, 0);

    // Card slots: the table layout's board origins, centred, shifted with the bar.
    const VariantLayout variant = VariantLayout::make(bar.twoBoards ? GameMode::ploDouble : GameMode::holdem, W, H);
    bar.cardSize = variant.boardCardSize;
    std::vector<LayoutPoint> centres;
    for (const auto& o : variant.boardCardOrigins)
        centres.push_back({o.x + bar.cardSize.width / 2 + shelf + bar.sportsOffset[0],
                           o.y + bar.cardSize.height / 2 + bar.sportsOffset[1]});
    const auto slots = state.runItTwice ? VariantLayout::boardSlots(centres, state.ritSharedCardCount(),
                                                                    state.secondRunHasOwnCards() || bar.sports)
                                        : VariantLayout::boardSlots(centres, 0, true);  // all visible
    for (const auto& s : slots) bar.slots.push_back({{s.point.x, s.point.y}, s.hidden});

    const bool hasBoardCard = PotBar::anyBoardCardDealt(bar.twoBoards, state);
    const bool visible = animation.potBarVisible(state, now);
    const auto transition = animation.potBarTransition(now);
    if (!transition && !visible) return;
    bar.dy = transition ? transition->first : 0;
    bar.opacity = transition ? transition->second : 1;

    const auto anchor = PotBar::centerOf({bar.layout.trapNW, bar.layout.trapNE, bar.layout.trapSE, bar.layout.trapSW});
    const bool shows = animation.handTransitionShows(anchor[0], anchor[1], W, H, now);
    if (PotBar::wipeDiagnosticsEnabled() && horizontal)
        std::cerr << PotBar::wipeDiagnosticsLine(visible, transition.has_value(), shows, state.pot, state.handPhase);
    if (!shows) return;
    if (bar.sports) {
        const float h = animation.equityHighlight(now);
        if (h >= 0.995f) return;
        bar.opacity *= 1 - h;
    }

    drawBoardCards(state, frame, bar);
    drawPlate(state, frame, bar);
    drawTexts(state, frame, bar, hasBoardCard);
}

}  // namespace overlay::board
