// The seat plate: the metal frame around a dark hatched inner plate with a
// gold accent stripe, and the effects that play on it (outs-hit glow and
// tint, the sports finish and chamfer, the "needs" highlight, the action-on
// pulse and sweeps).
#include <algorithm>
#include <cmath>

#include "overlay/board/seat_hud_parts.h"

namespace overlay::board::seat_parts {

namespace {

constexpr float kPi = 3.14159265f;
const OverlayColor kWhite{1, 1, 1, 1};
const OverlayColor kNavy{0.12f, 0.21f, 0.33f, 1};

float smooth(float x) { return x * x * (3 - 2 * x); }

// The smooth 4-second pulse of the seat that has the action.
float actionPulse(double now) {
    return smooth(float((std::sin(2 * double(kPi) * 0.25 * now) + 1) / 2));
}

float outsIntensity(const SeatScene& scene) {
    return scene.seatAlpha * scene.animation.outsHitGlow(scene.seat.seatId, scene.frame.now);
}

// Sports Mode cuts every plate corner by 7 local pixels.
std::vector<LocalPoint> platePolygon(const SeatScene& scene, const LocalQuad& quad) {
    return scene.sportsMode ? chamfered(polygonOf(quad), 7) : polygonOf(quad);
}

void boundingBox(const std::array<Point2, 4>& c, float& x0, float& y0, float& x1, float& y1) {
    x0 = x1 = c[0][0], y0 = y1 = c[0][1];
    for (const auto& p : c) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
}

void metalFill(const SeatScene& scene, const std::vector<LocalPoint>& polygon, const SeatPlacement& placement,
               const OverlayColor& top, const OverlayColor& mid, const OverlayColor& bottom, float alpha) {
    fillVerticalGradient(scene, scene.frame.pso.solid, polygon, placement,
                         {{0, scaleColor(top, alpha)}, {0.5f, scaleColor(mid, alpha)}, {1, scaleColor(bottom, alpha)}});
}

}  // namespace

void drawOutsHitGlow(const SeatScene& scene) {
    const float g = outsIntensity(scene);
    if (!(g > 0.002f)) return;
    const auto& sheet = SkinTheme::current().sheet;
    const OverlayColor color = scaleColor(sheet.outsHitGlow, g);
    const float s = scene.s();
    const Point2 c = scene.base.map(scene.geometry.avatarCenter);
    float x0, y0, x1, y1;
    boundingBox(mapped(scene.geometry.plateOuter, scene.base), x0, y0, x1, y1);
    const float grow = 8 * s;
    for (float sigma : {14 * s, 34 * s}) {
        const float r = 97 * s;
        drawShadowRoundedRect(scene.encoder(), scene.frame.pso.shadow, scene.size(), c[0] - r, c[1] - r, 2 * r, 2 * r,
                              r, sigma, color);
        drawShadowRoundedRect(scene.encoder(), scene.frame.pso.shadow, scene.size(), x0 - grow, y0 - grow,
                              x1 - x0 + 2 * grow, y1 - y0 + 2 * grow, 16 * s, sigma, scaleColor(color, 0.85f));
    }
}

void drawPlate(const SeatScene& scene) {
    const auto& g = scene.geometry;
    const auto& sheet = SkinTheme::current().sheet;
    const auto& pso = scene.frame.pso;
    const SeatPlacement placement = scene.plate();
    const float P = scene.plateAlpha();
    const double now = scene.frame.now;
    const float s = scene.s();
    if (!(P > 0.001f)) return;

    // Drop shadow, metal frame, dark inner plate, hatch.
    drawQuadDropShadow(scene.encoder(), pso.shadow, mapped(g.plateOuter, placement), scene.size(), 3, 5, 4, 0.8f * P);
    metalFill(scene, platePolygon(scene, g.plateOuter), placement, sheet.metalLightTop, sheet.metalLightMid,
              sheet.metalLightBottom, P);
    const auto inner = platePolygon(scene, g.plateInner);
    metalFill(scene, inner, placement, sheet.metalDarkTop, sheet.metalDarkMid, sheet.metalDarkBottom, P);
    // The hatch paints its own fixed pattern and opacity.
    fillPolygon(scene, pso.hatch, inner, placement, {0, 0, 0, 0});

    const float innerTop = g.plateInner[0][1], innerBottom = g.plateInner[2][1];
    const float innerMid = (innerTop + innerBottom) / 2;
    if (scene.sportsMode) {
        fillRowBand(scene, inner, placement, innerTop, innerMid, scaleColor(kWhite, 0.18f * P), {0, 0, 0, 0});
        fillRowBand(scene, inner, placement, innerTop, innerTop + 2, scaleColor({0.102f, 0.1785f, 0.2805f, 0.85f}, P),
                    scaleColor(kWhite, 0.4f * P));
        fillRowBand(scene, inner, placement, innerBottom - 8, innerBottom, {0, 0, 0, 0},
                    scaleColor({0.048f, 0.084f, 0.132f, 0.4f}, P));
        fillRowBand(scene, inner, placement, innerBottom - 2.5f, innerBottom, scaleColor(kNavy, P),
                    scaleColor(kNavy, P));
    }

    // The "needs" highlight of the equity moment's subject (wide surfaces only).
    if (!scene.override() && !scene.frame.vertical()) {
        if (auto k = scene.animation.needsHighlight(scene.seat.seatId, now); k && *k > 0.001f) {
            const float w = std::min(*k, 1.0f) * P;
            fillVerticalGradient(scene, pso.solid, inner, placement,
                                 {{0, scaleColor({0.02f, 0.52f, 0.2f, 1}, w)},
                                  {0.5f, scaleColor({0.01f, 0.36f, 0.135f, 1}, w)},
                                  {1, scaleColor({0, 0.2f, 0.07f, 1}, w)}});
        }
    }

    const float glow = outsIntensity(scene);
    if (glow > 0.002f) fillPolygon(scene, pso.solid, inner, placement, scaleColor(sheet.outsHitGlow, glow * 0.55f * P));

    const float pulse = actionPulse(now);
    if (scene.request.actionOn) {
        fillPolygon(scene, pso.solid, polygonOf(g.plateInner), placement, scaleColor(kWhite, (0.05f + 0.1f * pulse) * P));
        if (!scene.sportsMode) {
            const float phi = float(std::fmod(std::max(now, 0.0), 6.0) / 6.0);
            const float width = scene.mode.isOmaha() ? 480.0f : 350.0f;
            const float intensity = phi < 0.15f ? phi / 0.15f : phi > 0.85f ? (1 - phi) / 0.15f : 1.0f;
            drawSheenBand(scene.encoder(), pso.solid, g.plateInner, width, defaultSheenProfile(),
                          400 - (width + 400) * phi, 0, 53, 107, kWhite, intensity * P, scene.size(), placement);
        } else {
            const double tank = scene.animation.tankElapsed(scene.seat.seatId, now).value_or(now);
            if (tank >= 0.35) {
                const float u = float(std::fmod(tank - 0.35, 4.6) / 1.15);
                if (u < 1) {
                    const float from = g.plateInner[3][0] - 150, to = g.plateInner[1][0] + 150;
                    const float at = from + (to - from) * (0.5f * smooth(u) + 0.5f * u);
                    const float intensity = std::pow(std::sin(kPi * u), 0.7f) * P;
                    struct Layer {
                        float width, peak, offset, yTop, yBottom;
                        OverlayColor tint;
                    };
                    const Layer layers[] = {{250, 0.16f, 0, 53, 107, kWhite},     {70, 0.24f, 24, 53, 107, kWhite},
                                            {30, 0.10f, -52, 53, 107, kWhite},    {300, 0.95f, 0, 53, 55.5f, kNavy},
                                            {300, 0.85f, 0, 103.5f, 107, kNavy}};
                    for (const auto& l : layers)
                        drawPlateSheen(scene.encoder(), pso.solid, g.plateInner, l.width, l.peak, l.offset - l.width / 2,
                                       l.yTop, l.yBottom, l.tint, scene.size(), placement, at, intensity);
                }
            }
        }
    }

    // Top band highlight and the gold accent stripe.
    fillPolygon(scene, pso.solid, polygonOf(g.topBand), placement, scaleColor(kWhite, 0.08f * P));
    fillVerticalGradient(scene, pso.solid, polygonOf(g.accentStripe), placement,
                         {{0, scaleColor(sheet.goldPlate0, P)},
                          {0.4f, scaleColor(sheet.goldPlate40, P)},
                          {0.6f, scaleColor(sheet.goldPlate60, P)},
                          {1, scaleColor(sheet.goldPlate100, P)}});
    if (scene.request.actionOn) {
        const float q = (0.15f + 0.65f * pulse) * P;
        float x0, y0, x1, y1;
        boundingBox(mapped(g.accentStripe, placement), x0, y0, x1, y1);
        drawShadowRoundedRect(scene.encoder(), pso.shadow, scene.size(), x0, y0, x1 - x0, y1 - y0, 0, 3 * s,
                              scaleColor(kWhite, q));
        fillPolygon(scene, pso.solid, polygonOf(g.accentStripe), placement, scaleColor(kWhite, q));
    }
}

}  // namespace overlay::board::seat_parts
