#include "overlay/graphics/skin_decor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/model/render_state.h"

namespace {
constexpr double kMaxStep = 0.25;       // a stall advances the fades by at most this
constexpr double kRegularGap = 3;       // frames closer than this belong to a running show
constexpr double kArrivalLength = 2.6;
constexpr double kAmbientRise = 0.9, kAmbientFall = 0.35;
constexpr double kGhostLife = 1.95;
constexpr double kFreshAnchor = 1;      // a fold ghost needs an anchor this recent
constexpr std::size_t kMaxGhosts = 8;
constexpr std::size_t kAnchorPruneAbove = 24;
constexpr double kAnchorKeep = 5;

bool betweenHands(const std::string& phase) { return phase == "waiting" || phase == "idle"; }

// A spread of start phases by seat: Knuth's multiplicative hash, in hundredths.
float ghostPhase(std::int64_t seatId) {
    const std::uint32_t h = std::uint32_t(seatId) * 2654435761u;
    return float(h % 628u) / 100.0f;
}
}  // namespace

HalloweenDecor::HalloweenDecor(double origin, bool ticksOff)
    : SkinDecor(OverlaySkin::halloween), clockOrigin(origin), ticksOff_(ticksOff) {}

bool HalloweenDecor::ticksOffSwitch() {
    static const bool on = [] {
        const char* v = std::getenv("FC_HALLOWEEN_TICKS_OFF");
        return v && std::strcmp(v, "1") == 0;
    }();
    return on;
}

void HalloweenDecor::advance(const RenderState& state, double now) {
    // 1. Step and regularity.
    const double dt = lastAdvance ? std::clamp(now - *lastAdvance, 0.0, kMaxStep) : 0.0;
    const bool regular = ticksOff_ ? lastAdvance && now - *lastAdvance < kRegularGap : tickGap < kRegularGap;
    lastAdvance = now;

    // 2. Skin and arrival: the skin switched on during a running show arrives.
    const bool halloween = state.skin == OverlaySkin::halloween;
    if (state.publishedAt > 0) {
        if (halloween) {
            if (lastSkin && *lastSkin == OverlaySkin::standard && regular) arrivalStart = now;
            lastSkin = OverlaySkin(OverlaySkin::halloween);
        } else {
            lastSkin = OverlaySkin(OverlaySkin::standard);
        }
    }
    if (!halloween) arrivalStart.reset();

    // 3, 4. The ambience fades in between hands under this skin, else out.
    bool fadeOut = true;
    if (halloween) {
        if (arrivalStart && now - *arrivalStart > kArrivalLength) arrivalStart.reset();
        if (betweenHands(state.handPhase)) {
            if (ambientLevel <= 0) ambientStart = now;
            ambientLevel = float(std::min(1.0, ambientLevel + dt / kAmbientRise));
            fadeOut = false;
        }
    }
    if (fadeOut) ambientLevel = float(std::max(0.0, ambientLevel - dt / kAmbientFall));

    // 5. Ghosts.
    if (!halloween) {
        foldGhosts.clear();
    } else {
        std::erase_if(foldGhosts, [&](const FoldGhost& g) { return now - g.start > kGhostLife; });
    }

    // 6. Anchors of seats long gone.
    if (anchors.size() > kAnchorPruneAbove)
        std::erase_if(anchors, [&](const auto& entry) { return !(now - entry.second.at < kAnchorKeep); });
}

void HalloweenDecor::noteFold(std::int64_t seatId, double now) {
    const auto found = anchors.find(seatId);
    if (found == anchors.end() || !(now - found->second.at < kFreshAnchor)) return;
    const Anchor& anchor = found->second;

    std::erase_if(foldGhosts, [&](const FoldGhost& g) { return g.seatId == seatId; });
    if (foldGhosts.size() > kMaxGhosts - 1) foldGhosts.erase(foldGhosts.begin());

    // Ghosts drift up and away from the plates: right off the landscape rail,
    // outward from each column of the portrait grid.
    std::array<float, 2> drift{185, -38};
    if (surfaceIsVertical) drift = {anchor.point[0] < surfaceWidth / 2 ? -165.0f : 165.0f, -46};

    FoldGhost ghost;
    ghost.seatId = seatId;
    ghost.start = now;
    ghost.origin = {anchor.point[0], anchor.point[1] - 10 * anchor.scale};
    ghost.drift = {drift[0] * anchor.scale, drift[1] * anchor.scale};
    ghost.scale = anchor.scale;
    ghost.flipX = seatId % 2 != 0;
    ghost.phase = ghostPhase(seatId);
    foldGhosts.push_back(ghost);
}
