#pragma once
// Skin decorations: set dressing tied to one overlay skin, owned by the
// animator and advanced by the renderer once per frame. The halloween skin's
// decoration keeps the state its drawing reads: the between-hands ambience,
// the skin's arrival during a show, the pot's last growth, the seat anchors
// and the small ghosts that rise from a seat when its player folds. Nothing
// here draws. Used by one frame loop, one frame at a time: no locks.
//
// Times are seconds on the overlay's frame clock; lengths are canvas points.
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "overlay/engine/overlay_skin.h"

struct RenderState;

class SkinDecor {
public:
    explicit SkinDecor(OverlaySkin s) : skin(s) {}
    virtual ~SkinDecor() = default;
    SkinDecor(const SkinDecor&) = delete;
    SkinDecor& operator=(const SkinDecor&) = delete;

    const OverlaySkin skin;
    // Set by the animator every frame.
    bool surfaceIsVertical = false;
    float surfaceWidth = 1920;
};

class HalloweenDecor final : public SkinDecor {
public:
    struct FoldGhost {
        std::int64_t seatId = 0;
        double start = 0;
        std::array<float, 2> origin{0, 0};
        std::array<float, 2> drift{0, 0};
        float scale = 1;
        bool flipX = false;
        float phase = 0;  // 0 to 6.27
    };
    // A seat's hole-card row centre on the canvas, its scale and when it was noted.
    struct Anchor {
        std::array<float, 2> point{0, 0};
        float scale = 1;
        double at = 0;
    };

    // `ticksOff` is FC_HALLOWEEN_TICKS_OFF: it changes how a fresh arrival is told.
    explicit HalloweenDecor(double clockOrigin, bool ticksOff = ticksOffSwitch());

    // Once per frame, before the dressing is drawn.
    void advance(const RenderState& state, double now);
    // A seat folded: a ghost rises from it, when its anchor is fresh (under 1 s).
    void noteFold(std::int64_t seatId, double now);
    // The animator's name for noteFold.
    void addFoldGhost(std::int64_t seatId, double now) { noteFold(seatId, now); }

    // FC_HALLOWEEN_TICKS_OFF == "1", read once per process.
    static bool ticksOffSwitch();

    const double clockOrigin;  // the drawing's animation clock starts here
    std::vector<FoldGhost> foldGhosts;  // oldest first, at most eight
    float ambientLevel = 0;
    std::optional<double> arrivalStart;  // cleared 2.6 s after it is set
    std::optional<double> potGrewAt;     // written by the animator
    double ambientStart = 0;
    std::map<std::int64_t, Anchor> anchors;  // noted by the seat drawing every frame
    std::optional<double> lastAdvance;
    std::optional<OverlaySkin> lastSkin;
    std::optional<double> lastTick;  // written by the frame loop
    double tickGap = std::numeric_limits<double>::infinity();

private:
    const bool ticksOff_;
};
