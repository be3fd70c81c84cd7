#pragma once
// The overlay's animation descriptors: small value records that say when an
// animation started and what kind it is, never how far it has come. Each frame
// the drawing asks a pure routine for the pose at the frame time. All times are
// seconds on the animator's clock; lengths are points of the overlay canvas.
#include <array>
#include <optional>

#include "overlay/animator/pot_bar_transition.h"
#include "overlay/animator/stinger_clips.h"

enum class AnimationCurve { linear, easeIn, easeOut, easeInOut, spring };

struct ScalarAnimation {
    double from = 0;
    double to = 0;
    double startTime = 0;
    double duration = 0;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::linear;

    double value(double now) const;
    friend bool operator==(const ScalarAnimation&, const ScalarAnimation&) = default;
};

// A 4×4 matrix as four column vectors.
using Matrix4 = std::array<std::array<float, 4>, 4>;

struct CardFlipAnimation {
    enum class Kind { flip3D, unflip3D, popIn };
    double startTime = 0;
    double duration = 0;
    Kind kind = Kind::flip3D;

    struct Pose {
        float xScale = 1, yScale = 1, skew = 0;
        bool faceUp = true;
    };
    static Pose pose(Kind kind, double now, double startTime, double duration);
    static Matrix4 transform(Kind kind, double now, float pivotX, float pivotY, float perspective, double startTime,
                             double duration);
    friend bool operator==(const CardFlipAnimation&, const CardFlipAnimation&) = default;
};

struct FlipProfile {
    double angle = 0;  // degrees
    double scale = 1;
};
// The turn of a flip at eased progress x (kind flip3D or unflip3D).
FlipProfile flipProfile(CardFlipAnimation::Kind kind, double x);

struct BoardBulkFlipAnimation {
    enum class Direction { flopFirst, riverFirst };
    double startTime = 0;
    int slotIdx = 0;
    double duration = 0;
    Direction direction = Direction::riverFirst;

    struct Pose {
        float width = 1, height = 1, opacity = 1;  // width is signed: negative shows the back
        bool showsBack = false;
    };
    static Pose pose(int slotIdx, Direction direction, double now, double startTime, double duration);
    // How long a board slot waits after the start (slots 0 to 9; others 0).
    static double slotDelay(int slotIdx, Direction direction);
    friend bool operator==(const BoardBulkFlipAnimation&, const BoardBulkFlipAnimation&) = default;
};

struct HandTransitionAnimation {
    enum class Direction { toBreak, toLive };
    double startTime = 0;
    Direction direction = Direction::toBreak;
    std::optional<StingerKind> stinger;
    bool demo = false;
    friend bool operator==(const HandTransitionAnimation&, const HandTransitionAnimation&) = default;
};

// Timing of a hand transition by stinger (none: the overlay's own wipe).
namespace StingerTiming {
// After this the transition hides or reveals nothing.
double end(std::optional<StingerKind> stinger);
// When the clip covers the screen; none for the overlay's own wipe.
std::optional<double> cut(std::optional<StingerKind> stinger);
// How long the descriptor stays stored: 0.25 s beyond the end.
double lifetime(std::optional<StingerKind> stinger);
// The supernova glow ramp at e seconds into a supernova transition, while it applies.
std::optional<double> supernovaGlow(double elapsed);
}  // namespace StingerTiming

struct StatsPopupTransitionAnimation {
    enum class Kind { entering, exiting };
    double startTime = 0;
    Kind kind = Kind::entering;

    struct Pose {
        float offset = 0, opacity = 0;
    };
    // None once 0.4 s have passed.
    static std::optional<Pose> pose(Kind kind, double now, double startTime);
    friend bool operator==(const StatsPopupTransitionAnimation&, const StatsPopupTransitionAnimation&) = default;
};

struct BadgeEntranceAnimation {
    enum class Direction { popUp, dropDown };
    double startTime = 0;
    double duration = 0;
    Direction direction = Direction::popUp;

    struct Pose {
        float offset = 0, scale = 1, opacity = 1;
    };
    static Pose pose(Direction direction, double now, double startTime, double duration);
    friend bool operator==(const BadgeEntranceAnimation&, const BadgeEntranceAnimation&) = default;
};

struct BadgeExitAnimation {
    enum class Kind { popOut, slideOut };
    double startTime = 0;
    Kind kind = Kind::popOut;
    double duration = 0;

    struct Pose {
        float displacement = 0, sizeFactor = 1, opacity = 1;
    };
    // None once the exit is over.
    static std::optional<Pose> pose(Kind kind, double now, double startTime, double duration);
    friend bool operator==(const BadgeExitAnimation&, const BadgeExitAnimation&) = default;
};

enum class SlideOutDirection { left, right };

struct SlideOutLeftAnimation {
    double startTime = 0;
    double duration = 0;
    double delay = 0;
    SlideOutDirection direction = SlideOutDirection::left;

    struct Pose {
        float xOffset = 0, opacity = 1;
    };
    static Pose pose(SlideOutDirection direction, double now, double startTime, double duration, double delay);
    friend bool operator==(const SlideOutLeftAnimation&, const SlideOutLeftAnimation&) = default;
};

struct SeatEntranceAnimation {
    double startTime = 0;
    int seatStaggerIdx = 0;

    struct Pose {
        float xOffset = 0, scale = 1, opacity = 1;
    };
    // Parts 0 and 1 the plate, 2 the equity badge, 3 the action badge, 4 to 8
    // the hole cards; a part number outside 0...8 is at rest.
    static Pose partPose(int part, int seatStaggerIdx, double now, double startTime);
    // The whole entrance runs while now − startTime is below this.
    static double length(int seatStaggerIdx) { return 0.1 * seatStaggerIdx + 1.35; }
    friend bool operator==(const SeatEntranceAnimation&, const SeatEntranceAnimation&) = default;
};

// The overlay's own wipe: x of its slanted edge at mid-height, and its speed
// per 1/30 s (which sizes the streak behind it).
float slideInFrame(double now, float width, float height, double startTime);
float slideInSpeed(double now, float width, float height, double startTime);

// The shapes the curves are made of, for a progress c in 0...1.
namespace Ease {
inline double smoothstep(double c) { return c * c * (3 - 2 * c); }
inline double out(double c) { return 1 - (1 - c) * (1 - c); }
inline double backOut(double c, double k = 1.70158) {
    const double d = c - 1;
    return 1 + (k + 1) * d * d * d + k * d * d;
}
inline double clamp01(double c) { return !(c > 0) ? 0 : (c > 1 ? 1 : c); }  // NaN gives 0
}  // namespace Ease
