#include "overlay/animator/animation_descriptors.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double ScalarAnimation::value(double now) const {
    const double e = now - startTime - delay;
    if (e <= 0) return from;
    if (e >= duration) return to;
    const double c = Ease::clamp01(e / duration);
    double eased = c;
    switch (curve) {
        case AnimationCurve::linear: eased = c; break;
        case AnimationCurve::easeIn: eased = c * c; break;
        case AnimationCurve::easeOut: eased = Ease::out(c); break;
        case AnimationCurve::easeInOut: eased = c < 0.5 ? 2 * c * c : 1 - 0.5 * (2 - 2 * c) * (2 - 2 * c); break;
        case AnimationCurve::spring: eased = Ease::backOut(c); break;
    }
    return from + (to - from) * eased;
}

FlipProfile flipProfile(CardFlipAnimation::Kind kind, double x) {
    if (kind == CardFlipAnimation::Kind::unflip3D) {
        if (x < 0.45) return {90 * (x / 0.45), 1 + 0.04 * (x / 0.45)};
        if (x < 0.55) return {90, 1.04};
        const double t = (x - 0.55) / 0.45;
        return {90 - 90 * t, 1.04 - 0.04 * t};
    }
    if (x < 0.45) return {90 * (x / 0.45), 1 + 0.06 * (x / 0.45)};
    if (x < 0.55) return {90, 1.06};
    if (x < 0.85) {
        const double t = (x - 0.55) / 0.3;
        return {90 - 90 * t, 1.06 - 0.03 * t};
    }
    return {0, 1.03 - 0.03 * (x - 0.85) / 0.15};
}

namespace {
// Angle (degrees) and scale of a running 3D flip, identity outside its run.
FlipProfile runningFlip(CardFlipAnimation::Kind kind, double e, double duration) {
    if (!(e > 0 && e < duration)) return {0, 1};
    const double u = e / duration;
    const double x = 1 - std::pow(1 - u, 1.8);
    return flipProfile(kind, x);
}
}  // namespace

CardFlipAnimation::Pose CardFlipAnimation::pose(Kind kind, double now, double startTime, double duration) {
    const double e = now - startTime;
    if (kind == Kind::popIn) {
        if (e <= 0) return {0, 0, 0, true};
        if (e >= duration) return {1, 1, 0, true};
        const float s = float(Ease::backOut(Ease::clamp01(e / duration)));
        return {s, s, 0, true};
    }
    const FlipProfile p = runningFlip(kind, e, duration);
    const double theta = p.angle * kPi / 180;
    Pose out;
    out.xScale = float(std::abs(std::cos(theta)) * p.scale);
    out.yScale = float((1 + 0.05 * std::abs(std::sin(theta))) * p.scale);
    out.skew = float(0.075 * std::sin(theta));
    bool half = e / std::max(0.0001, duration) >= 0.5;
    out.faceUp = kind == Kind::unflip3D ? !half : half;
    return out;
}

Matrix4 CardFlipAnimation::transform(Kind kind, double now, float px, float py, float d, double startTime,
                                     double duration) {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
    const double e = now - startTime;
    if (kind == Kind::popIn || e <= 0 || e >= duration) return m;
    const FlipProfile p = runningFlip(kind, e, duration);
    const float theta = float(p.angle) * 3.1415925f / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta), k = float(p.scale);
    using Rows = std::array<std::array<float, 4>, 4>;
    auto identity = [] {
        Rows r{};
        for (int i = 0; i < 4; ++i) r[i][i] = 1;
        return r;
    };
    auto mul = [](const Rows& a, const Rows& b) {
        Rows r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int n = 0; n < 4; ++n) r[i][j] += a[i][n] * b[n][j];
        return r;
    };
    Rows toPivot = identity(), fromPivot = identity(), scale = identity(), persp = identity(), turn = identity();
    toPivot[0][3] = px, toPivot[1][3] = py;
    fromPivot[0][3] = -px, fromPivot[1][3] = -py;
    scale[0][0] = scale[1][1] = scale[2][2] = k;
    persp[3][2] = d != 0 ? -1.0f / d : 0.0f;
    turn[0][0] = c, turn[0][2] = s, turn[2][0] = -s, turn[2][2] = c;
    const Rows r = mul(mul(mul(mul(toPivot, scale), persp), turn), fromPivot);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) m[col][row] = r[row][col];
    return m;
}

double BoardBulkFlipAnimation::slotDelay(int slotIdx, Direction direction) {
    static constexpr double flopFirst[5] = {0, 0.12, 0.24, 0.44, 0.64};
    static constexpr double riverFirst[5] = {0.32, 0.24, 0.16, 0.08, 0};
    if (slotIdx < 0 || slotIdx > 9) return 0;
    return (direction == Direction::flopFirst ? flopFirst : riverFirst)[slotIdx % 5];
}

BoardBulkFlipAnimation::Pose BoardBulkFlipAnimation::pose(int slotIdx, Direction direction, double now,
                                                          double startTime, double duration) {
    const double delay = slotDelay(slotIdx, direction);
    const double e = now - startTime - delay;
    if (direction == Direction::riverFirst) {
        if (e <= 0) return {1, 1, 1, false};
        if (e >= 0.3) return {0, 0.4f, 0, false};
        const double q = (e / 0.3) * (e / 0.3);
        return {float(1 - q), float(1 - 0.6 * q), float(1 - q), false};
    }
    if (e <= 0) return {0, 1, 0, false};
    if (e >= duration) return {1, 1, 1, false};
    const double p = Ease::out(e / duration);
    Pose out;
    out.height = 1;
    if (p < 0.4) {
        out.width = float(-p / 0.4);
        out.opacity = float(0.5 * p / 0.4);
    } else {
        const double g = (p - 0.4) / 0.6;
        out.width = float(2 * g - 1);
        out.opacity = float(0.5 * g + 0.5);
    }
    out.showsBack = out.width < 0;
    return out;
}

namespace StingerTiming {
double end(std::optional<StingerKind> stinger) {
    if (!stinger) return 0.65;
    switch (*stinger) {
        case StingerKind::signature: return 0.5;
        case StingerKind::wipe: return 0.8;
        case StingerKind::supernova: return 4.25;
        default: return 41.0 / 30.0;
    }
}
std::optional<double> cut(std::optional<StingerKind> stinger) {
    if (!stinger) return std::nullopt;
    switch (*stinger) {
        case StingerKind::signature: return 0.17;
        case StingerKind::wipe: return 0.4;
        case StingerKind::supernova: return 1.85;
        default: return 0.5;
    }
}
double lifetime(std::optional<StingerKind> stinger) {
    if (stinger && *stinger != StingerKind::signature && *stinger != StingerKind::wipe &&
        *stinger != StingerKind::supernova)
        return 97.0 / 60.0;
    return end(stinger) + 0.25;
}
std::optional<double> supernovaGlow(double e) {
    if (!(e < 1.85)) return std::nullopt;
    const double g = std::min(1.0, (e - 0.35) / 1.44);
    if (!(g > 0)) return std::nullopt;
    return g;
}
}  // namespace StingerTiming

std::optional<StatsPopupTransitionAnimation::Pose> StatsPopupTransitionAnimation::pose(Kind kind, double now,
                                                                                       double startTime) {
    const double e = now - startTime;
    if (!(e < 0.4)) return std::nullopt;
    if (e <= 0) return kind == Kind::entering ? Pose{-40, 0} : Pose{0, 1};
    const double p = Ease::out(e / 0.4);
    if (kind == Kind::entering) return Pose{float(-40 * (1 - p)), float(p)};
    return Pose{float(-40 * p), float(1 - p)};
}

BadgeEntranceAnimation::Pose BadgeEntranceAnimation::pose(Direction direction, double now, double startTime,
                                                          double duration) {
    const double a = direction == Direction::dropDown ? -20 : 20;
    const double o = direction == Direction::dropDown ? 3 : -3;
    const double e = now - startTime;
    if (e <= 0) return {float(a), 0, 0};
    if (e >= duration) return {0, 1, 1};
    const double u = e / duration;
    if (u < 0.6) {
        const double s = Ease::smoothstep(u / 0.6);
        return {float(a + (o - a) * s), float(1.05 * s), float(s)};
    }
    const double s = Ease::smoothstep((u - 0.6) / 0.4);
    return {float(o * (1 - s)), float(1.05 - 0.05 * s), 1};
}

std::optional<BadgeExitAnimation::Pose> BadgeExitAnimation::pose(Kind kind, double now, double startTime,
                                                                 double duration) {
    const double e = now - startTime;
    if (!(e < duration)) return std::nullopt;
    const double c = duration > 0 ? Ease::clamp01(e / duration) : 1;
    const double q = c * c;
    return Pose{float((kind == Kind::popOut ? -20 : 20) * q), float(1 - q), float(1 - q)};
}

SlideOutLeftAnimation::Pose SlideOutLeftAnimation::pose(SlideOutDirection direction, double now, double startTime,
                                                        double duration, double delay) {
    const double sign = direction == SlideOutDirection::left ? -1 : 1;
    const double e = now - startTime - delay;
    if (e <= 0) return {0, 1};
    if (e >= duration) return {float(sign * 480), 0};
    const double q = (e / duration) * (e / duration);
    return {float(sign * 480 * q), float(1 - q)};
}

SeatEntranceAnimation::Pose SeatEntranceAnimation::partPose(int part, int i, double now, double startTime) {
    struct Timing {
        double delay, length;
    };
    if (part < 0 || part > 8) return {0, 1, 1};
    static constexpr double fixedDelays[9] = {0, 0, 0.35, 0.5, 0.3, 0.45, 0.6, 0.75, 0.9};
    Timing t{fixedDelays[part], part == 1 || part == 3 ? 0.3 : 0.4};
    if (part == 0) t.delay = 0.1 * i;
    if (part == 1) t.delay = 0.1 * i + 0.15;
    const double e = now - startTime - t.delay;
    if (e <= 0) return part == 1 ? Pose{-396, 1, 0} : Pose{0, 0.5f, 0};
    if (e >= t.length) return {0, 1, 1};
    const double u = e / t.length;
    if (part == 1) return {float(-396 * (1 - Ease::out(u))), 1, float(Ease::out(u))};
    if (part == 3) return {0, float(0.5 + 0.5 * Ease::out(u)), float(Ease::out(u))};
    return {0, float(0.5 + 0.5 * Ease::backOut(Ease::clamp01(u), 0.7)), float(std::min(2.5 * u, 1.0))};
}

float slideInFrame(double now, float width, float height, double startTime) {
    float p = float((now - startTime) / 0.65);
    if (!(p > 0)) p = 0;
    if (p > 1) p = 1;
    const double s = std::min(width, height) / 1080.0;
    return float((0.65 * p + 0.35 * Ease::smoothstep(p)) * (width + 797 * s + 0.3 * height) - 0.15 * height);
}

float slideInSpeed(double now, float width, float height, double startTime) {
    float p = float((now - startTime) / 0.65);
    if (!(p > 0)) p = 0;
    if (p > 1) p = 1;
    const double s = std::min(width, height) / 1080.0;
    const double v = (0.65 + 0.35 * 6 * p * (1 - p)) * (width + 797 * s + 0.3 * height) / 0.65 / 30;
    if (!(v > 0)) return 0;
    return float(std::min(v, 420.0));
}
