#include "overlay/engine/motion_score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

namespace {

// Rounded half away from zero, kept inside the int range (a non-finite input gives 0).
int roundedInt(double x) {
    if (!std::isfinite(x)) return 0;
    const double r = std::round(x);
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(r, lo, hi));
}

double safe(double x) { return std::isnan(x) ? 0 : x; }

struct Timing {
    int base;
    MotionCurve curve;
};

Timing timingOf(MotionMechanism mechanism, double x) {
    using K = MotionCurve::Kind;
    auto len = [](double v, int lo, int hi) { return std::clamp(roundedInt(v), lo, hi); };
    switch (mechanism) {
        case MotionMechanism::trace: return {len(x / 300 + 6, 6, 11), MotionCurve::of(K::linear)};
        case MotionMechanism::pour: return {len(x / 320 + 6, 6, 12), MotionCurve::of(K::out)};
        case MotionMechanism::swing: return {len(x / 110 + 20, 22, 30), MotionCurve::settle(0.05)};
        case MotionMechanism::rise: return {len(x / 160 + 8, 9, 13), MotionCurve::settle(0.03)};
        case MotionMechanism::slam: return {6, MotionCurve::of(K::in)};
        case MotionMechanism::count: return {len(x * 0.125 + 11, 12, 20), MotionCurve::of(K::out)};
        case MotionMechanism::deal: return {8, MotionCurve::of(K::out)};
        case MotionMechanism::wipe: return {len(x / 200 + 5, 6, 9), MotionCurve::of(K::out)};
        case MotionMechanism::scan: return {len(x / 140 + 5, 5, 9), MotionCurve::of(K::linear)};
        case MotionMechanism::flip: return {9, MotionCurve::of(K::inOut)};
        case MotionMechanism::tick: return {2, MotionCurve::of(K::outHard)};
        case MotionMechanism::fade: return {4, MotionCurve::of(K::out)};
    }
    return {1, MotionCurve::of(K::linear)};
}

double inOut(double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3) / 2; }

const MotionBeat* findBeat(const std::vector<MotionBeat>& beats, std::string_view name) {
    for (const MotionBeat& b : beats)
        if (b.name == name) return &b;
    return nullptr;
}

MotionPart part(std::string name, MotionRole role, MotionMechanism mechanism, double size) {
    MotionPart p;
    p.name = std::move(name);
    p.role = role;
    p.mechanism = mechanism;
    p.size = size;
    return p;
}

MotionPart at(MotionPart p, std::string other, double fraction) {
    p.at = MotionPart::At{std::move(other), fraction};
    return p;
}

MotionPart with(MotionPart p, std::string other, int hold = 0) {
    p.with = std::move(other);
    p.hold = hold;
    return p;
}

}  // namespace

std::optional<MotionRole> motionRoleFromRaw(int raw) {
    if (raw < 0 || raw > static_cast<int>(MotionRole::accent)) return std::nullopt;
    return static_cast<MotionRole>(raw);
}

int exitFramesAt30(MotionClass kind) {
    switch (kind) {
        case MotionClass::bug: return 5;
        case MotionClass::midHand: return 7;
        case MotionClass::hero: return 9;
        case MotionClass::duel: return 6;
    }
    return 7;
}

int MotionClock::frames(int n) const { return std::max(1, roundedInt(n * fps / 30.0)); }

double MotionCurve::value(double x) const {
    x = std::clamp(safe(x), 0.0, 1.0);
    switch (kind) {
        case Kind::linear: return x;
        case Kind::out: return 1 - std::pow(1 - x, 3);
        case Kind::outHard: return x >= 1 ? 1 : 1 - std::pow(2.0, -10 * x);
        case Kind::in: return x * x * x;
        case Kind::inOut: return inOut(x);
        case Kind::settle: {
            const double o = std::clamp(safe(overshoot), 0.0, 0.06);
            double lo = 0, hi = 3;
            for (int i = 0; i < 24; ++i) {
                const double c = (lo + hi) / 2;
                const double peak = 4 * c * c * c / (27 * (c + 1) * (c + 1));
                (o > peak ? lo : hi) = c;
            }
            const double s = (lo + hi) / 2;
            const double d = x - 1;
            return 1 + (s + 1) * d * d * d + s * d * d;
        }
    }
    return x;
}

MotionScore MotionScore::compose(MotionClass kind, const std::vector<MotionPart>& parts, MotionClock clock) {
    const size_t n = parts.size();
    std::vector<size_t> sorted(n);
    std::iota(sorted.begin(), sorted.end(), size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
        return static_cast<int>(parts[a].role) < static_cast<int>(parts[b].role);
    });

    auto isPart = [&](const std::string& name) {
        return std::any_of(parts.begin(), parts.end(), [&](const MotionPart& p) { return p.name == name; });
    };
    std::vector<bool> placed(n, false);
    std::vector<std::string> placedNames;
    auto isPlaced = [&](const std::string& name) {
        return std::find(placedNames.begin(), placedNames.end(), name) != placedNames.end();
    };
    auto ready = [&](const MotionPart& p) {
        auto ok = [&](const std::string& dep) { return !isPart(dep) || isPlaced(dep); };
        if (p.with && !ok(*p.with)) return false;
        if (p.at && !ok(p.at->part)) return false;
        return std::all_of(p.after.begin(), p.after.end(), ok);
    };

    std::vector<size_t> order;
    order.reserve(n);
    while (order.size() < n) {
        std::optional<size_t> pick;
        for (size_t index : sorted)
            if (!placed[index] && ready(parts[index])) {
                pick = index;
                break;
            }
        if (!pick)  // a cycle: take the first remaining part
            for (size_t index : sorted)
                if (!placed[index]) {
                    pick = index;
                    break;
                }
        placed[*pick] = true;
        placedNames.push_back(parts[*pick].name);
        order.push_back(*pick);
    }

    MotionScore score;
    score.clock = clock;
    score.kind = kind;
    std::optional<int> firstSurfaceStart;
    std::map<MotionRole, int> lastStartOfRole;
    for (size_t index : order) {
        const MotionPart& p = parts[index];
        const Timing timing = timingOf(p.mechanism, p.size);
        const int frames = clock.frames(timing.base);
        int start = 0;
        switch (p.role) {
            case MotionRole::light:
            case MotionRole::surface: start = 0; break;
            case MotionRole::figure: start = firstSurfaceStart.value_or(0) + clock.frames(2); break;
            case MotionRole::value:
            case MotionRole::title:
            case MotionRole::detail: {
                std::optional<int> earliest;
                for (const MotionBeat& b : score.beats)
                    if (b.role == MotionRole::surface) {
                        const int point = b.start + roundedInt(0.6 * b.frames);
                        earliest = earliest ? std::min(*earliest, point) : point;
                    }
                start = earliest.value_or(0);
                break;
            }
            case MotionRole::accent: {
                int latest = 0;
                for (const MotionBeat& b : score.beats)
                    if (b.role != MotionRole::accent) latest = std::max(latest, b.end());
                start = latest;
                break;
            }
        }
        if (auto last = lastStartOfRole.find(p.role); last != lastStartOfRole.end()) {
            const int gap = (p.role == MotionRole::surface && p.size > 600) ? 3 : 2;
            start = std::max(start, last->second + clock.frames(gap));
        }
        for (const std::string& name : p.after)
            if (const MotionBeat* b = findBeat(score.beats, name)) {
                const int gap = p.mechanism == MotionMechanism::count ? 0 : clock.frames(1);
                start = std::max(start, b->end() + gap);
            }
        if (p.with)
            if (const MotionBeat* b = findBeat(score.beats, *p.with)) start = b->start + clock.frames(2);
        if (p.at)
            if (const MotionBeat* b = findBeat(score.beats, p.at->part))
                start = b->start + roundedInt(p.at->fraction * b->frames);
        if (p.hold > 0) start += clock.frames(p.hold);

        if (p.role == MotionRole::surface && !firstSurfaceStart) firstSurfaceStart = start;
        lastStartOfRole[p.role] = start;
        score.beats.push_back(MotionBeat{p.name, p.role, p.mechanism, start, frames, timing.curve, p.size});
        if (p.mechanism == MotionMechanism::slam || p.mechanism == MotionMechanism::count)
            score.impacts.emplace_back(p.name, start + frames);
    }
    score.exitFrames = clock.frames(exitFramesAt30(kind));
    return score;
}

MotionScore MotionScore::duel(double countSize, double namesSize, double fps) {
    using R = MotionRole;
    using M = MotionMechanism;
    std::vector<MotionPart> parts{
        part("spine", R::light, M::trace, 250),
        part("floor", R::light, M::fade, 0),
        part("open", R::surface, M::pour, 890),
        part("walls", R::surface, M::swing, 890),
        at(part("flare", R::light, M::tick, 0), "walls", 0.33),
        at(part("plinth", R::surface, M::pour, 1780), "walls", 0.33),
        at(part("players", R::figure, M::rise, 280), "walls", 0.9),
        at(part("odds", R::value, M::slam, 0), "players", 0.8),
        with(part("count", R::value, M::count, std::max(countSize, 1.0)), "odds"),
        at(part("names", R::title, M::scan, namesSize), "walls", 0.43),
    };
    MotionScore score = compose(MotionClass::duel, parts, MotionClock{fps});
    score.push = MotionPush{0.8, 45, 0.011666666666666667, 6};
    return score;
}

MotionScore MotionScore::midHandCards(int cardCount, double countSize, double playerSize, double wordsSize,
                                      double fps) {
    using R = MotionRole;
    using M = MotionMechanism;
    const int groups = cardGroupCount(cardCount);
    std::vector<MotionPart> parts{
        part("edges", R::light, M::trace, 1740),
        part("foot", R::light, M::trace, 1740),
        part("block", R::surface, M::pour, 1740),
        part("player", R::figure, M::rise, playerSize),
        part("odds", R::value, M::slam, 0),
        with(part("count", R::value, M::count, std::max(countSize, 1.0)), "odds"),
        part("words", R::title, M::scan, wordsSize),
    };
    MotionPart first = part("cards0", R::detail, M::deal, 120);
    first.after = {"odds"};
    parts.push_back(first);
    for (int g = 1; g < groups; ++g) parts.push_back(part("cards" + std::to_string(g), R::detail, M::deal, 120));
    parts.push_back(part("rule", R::accent, M::tick, 0));
    return compose(MotionClass::midHand, parts, MotionClock{fps});
}

MotionScore MotionScore::midHandPillars(const std::vector<double>& values, double pillarSize, double fps) {
    using R = MotionRole;
    using M = MotionMechanism;
    std::vector<MotionPart> parts;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string n = std::to_string(i);
        parts.push_back(part("pillar" + n, R::surface, M::rise, pillarSize));
        parts.push_back(with(part("figure" + n, R::figure, M::rise, 260), "pillar" + n, 3));
        parts.push_back(with(part("count" + n, R::value, M::count, std::max(values[i], 1.0)), "pillar" + n));
        parts.push_back(with(part("name" + n, R::title, M::scan, 280), "pillar" + n));
    }
    return compose(MotionClass::midHand, parts, MotionClock{fps});
}

int MotionScore::cardGroupCount(int count) {
    if (count + 1 <= 1) return 1;
    if (count + 1 < 12) return (count + 1) / 2;
    return 6;
}

std::pair<int, int> MotionScore::cardGroup(int index, int count) {
    const int groups = cardGroupCount(count);
    const int per = std::max(1, (std::max(count, 1) + groups - 1) / groups);
    const int group = std::min(index / per, groups - 1);
    return {group, index - per * group};
}

const MotionBeat* MotionScore::beat(std::string_view name) const { return findBeat(beats, name); }

namespace {

double framePosition(double t, double fps) { return std::max(safe(t), 0.0) * fps + 0.000001; }
double beatPhase(const MotionBeat& b, double h) { return (h - b.start + 1) / (b.frames + 1); }

}  // namespace

float MotionScore::progress(std::string_view name, double t) const {
    const MotionBeat* b = beat(name);
    if (!b) return 1;
    const double h = framePosition(t, clock.fps);
    if (h < b->start) return 0;
    if (h >= b->end()) return 1;
    return static_cast<float>(b->curve.value(beatPhase(*b, h)));
}

float MotionScore::linearProgress(std::string_view name, double t) const {
    const MotionBeat* b = beat(name);
    if (!b) return 1;
    const double h = framePosition(t, clock.fps);
    if (h < b->start) return 0;
    return static_cast<float>(std::min(beatPhase(*b, h), 1.0));
}

float MotionScore::overshoot(std::string_view name, double t) const {
    const MotionBeat* b = beat(name);
    if (!b) return 0;
    const double h = framePosition(t, clock.fps);
    if (h < b->start || h >= b->end()) return 0;
    return static_cast<float>(std::max(b->curve.value(beatPhase(*b, h)) - 1, 0.0));
}

bool MotionScore::hasStarted(std::string_view name, double t) const {
    const MotionBeat* b = beat(name);
    return b ? t - b->start / clock.fps >= 0 : t >= 0;
}

bool MotionScore::hasEnded(std::string_view name, double t) const { return timeSinceEnd(name, t) >= 0; }

double MotionScore::timeSinceEnd(std::string_view name, double t) const {
    const MotionBeat* b = beat(name);
    return b ? t - b->end() / clock.fps : t;
}

int MotionScore::countedValue(std::string_view name, int target, double t) const {
    const MotionBeat* b = beat(name);
    if (!b) return target;
    if (target == 0) return 0;
    if (framePosition(t, clock.fps) >= b->end()) return target;
    const double a = std::fabs(static_cast<double>(target));
    const double q = std::min(static_cast<double>(progress(name, t)), 1.0);
    const double shown = std::min(a - 1, std::floor(a * q));
    return static_cast<int>(target < 0 ? -shown : shown);
}

float MotionScore::slamScale(std::string_view name, float from, double t) const {
    const MotionBeat* b = beat(name);
    if (!b) return 1;
    const double k = std::max(safe(t), 0.0) * clock.fps;
    if (k < b->end()) {
        const double u = std::clamp((k - b->start) / b->frames, 0.0, 1.0);
        return static_cast<float>(from + (1 - from) * u * u * u);
    }
    const int n = std::max(1, roundedInt(4 * clock.fps / 30));
    const double e = k - b->end();
    if (e >= n) return 1;
    const double v = std::clamp(e / n, 0.0, 1.0);
    return static_cast<float>(1 - 0.04 * std::pow(1 - v, 3));
}

float MotionScore::impactPulse(double sinceImpact, float amount) const {
    if (std::isnan(sinceImpact) || sinceImpact < 0) return 1;
    const double a = clock.frames(3);
    const double r = std::max(1, roundedInt(5 * clock.fps / 30));
    const double f = clock.fps * sinceImpact;
    if (f < a) return static_cast<float>(1 + amount * (1 - std::pow(1 - std::min(f / a, 1.0), 3)));
    if (f < a + r) return static_cast<float>(1 + amount * (1 - inOut((f - a) / r)));
    return 1;
}

float MotionScore::pushScale(double t) const {
    if (!push) return 1;
    const double n = clock.frames(push->frames);
    const double a = std::max(safe(t), 0.0);
    const double k = 1 - std::pow(1 - std::min(clock.fps * a / n, 1.0), 3);
    return static_cast<float>(push->from + (1 - push->from) * k + std::min(a, push->driftSeconds) * push->driftPerSecond);
}

std::vector<MotionTrailGhost> MotionScore::trail(std::string_view name, double distance, double t) const {
    if (timeSinceEnd(name, t) >= 0) return {};
    const double d = (progress(name, t) - progress(name, t - 1 / clock.fps)) * distance;
    const double magnitude = std::fabs(d);
    if (!(magnitude >= 16)) return {};
    const int n = static_cast<int>(std::min(std::ceil(magnitude / 16), 5.0));
    const double spacing = magnitude * 0.5 / n;
    const double sign = d < 0 ? -1 : 1;
    std::vector<MotionTrailGhost> ghosts;
    ghosts.reserve(static_cast<size_t>(n));
    for (int j = 1; j <= n; ++j)
        ghosts.push_back({static_cast<float>(sign * spacing * j), static_cast<float>(0.42 * (1 - j / (n + 1.0)))});
    return ghosts;
}

namespace {

bool readSwitch(const std::string& variable) {
    const char* value = std::getenv(variable.c_str());
    return value && std::string_view(value) == "1";
}

}  // namespace

bool sportsFlag(std::string_view variable) {
    static std::mutex lock;
    static std::map<std::string, bool, std::less<>> values;
    std::lock_guard guard(lock);
    if (auto found = values.find(variable); found != values.end()) return found->second;
    std::string name(variable);
    bool on = readSwitch(name);
    if (name == "FC_FACEOFF_DATA" && !on) {
        auto data = values.find("FC_SPORTS_DATA");
        on = data != values.end() ? data->second : (values["FC_SPORTS_DATA"] = readSwitch("FC_SPORTS_DATA"));
    }
    values.emplace(std::move(name), on);
    return on;
}
