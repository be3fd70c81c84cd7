#pragma once
// Motion choreography of the sports-look cards: a score is a short list of
// named parts (role, mechanism, size, ties); composing it gives timed beats
// with easing curves, impact frames and an exit length. The drawing code asks
// the composed score, at a time t in seconds since the card began, for each
// part's progress, overshoot, counted number, slam scale, trail and push-in.
//
// Lengths are authored at 30 fps and converted to the score's clock, so a
// score plays for the same time at any rate. Scores are plain values; every
// operation is a pure function and may run on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class MotionRole : int { light = 0, surface, figure, value, title, detail, accent };
std::optional<MotionRole> motionRoleFromRaw(int raw);

enum class MotionMechanism { trace, pour, swing, rise, slam, count, deal, wipe, scan, flip, tick, fade };

struct MotionCurve {
    enum class Kind { settle, linear, out, outHard, in, inOut };
    Kind kind = Kind::linear;
    double overshoot = 0;  // settle only

    static MotionCurve settle(double overshoot) { return {Kind::settle, overshoot}; }
    static constexpr MotionCurve of(Kind kind) { return {kind, 0}; }
    // x is limited to 0...1 (not a number counts as 0).
    double value(double x) const;

    friend bool operator==(const MotionCurve& a, const MotionCurve& b) {
        return a.kind == b.kind && (a.kind != Kind::settle || a.overshoot == b.overshoot);
    }
};

enum class MotionClass { bug, midHand, hero, duel };
int exitFramesAt30(MotionClass kind);

struct MotionClock {
    double fps = 30;
    // max(1, n × fps / 30 rounded half away from zero).
    int frames(int n) const;
};

struct MotionPart {
    struct At {
        std::string part;
        double fraction = 0;
    };
    std::string name;
    MotionRole role = MotionRole::light;
    MotionMechanism mechanism = MotionMechanism::fade;
    double size = 0;
    std::vector<std::string> after;
    std::optional<std::string> with;
    int hold = 0;  // frames at 30 fps
    std::optional<At> at;
};

struct MotionBeat {
    std::string name;
    MotionRole role = MotionRole::light;
    MotionMechanism mechanism = MotionMechanism::fade;
    int start = 0;
    int frames = 1;
    MotionCurve curve;
    double size = 0;
    int end() const { return start + frames; }
    friend bool operator==(const MotionBeat&, const MotionBeat&) = default;
};

struct MotionPush {
    double from = 1;
    int frames = 1;  // at 30 fps
    double driftPerSecond = 0;
    double driftSeconds = 0;
};

struct MotionTrailGhost {
    float offset;
    float alpha;
};

struct MotionScore {
    MotionClock clock;
    MotionClass kind = MotionClass::midHand;
    std::vector<MotionBeat> beats;
    std::vector<std::pair<std::string, int>> impacts;
    int exitFrames = 1;
    std::optional<MotionPush> push;

    static MotionScore compose(MotionClass kind, const std::vector<MotionPart>& parts, MotionClock clock);
    static MotionScore duel(double countSize, double namesSize, double fps);
    static MotionScore midHandCards(int cardCount, double countSize, double playerSize, double wordsSize, double fps);
    static MotionScore midHandPillars(const std::vector<double>& values, double pillarSize, double fps);
    // (group, index within the group) of a dealt card.
    static std::pair<int, int> cardGroup(int index, int count);
    // The number of card groups for a card count (one beat each).
    static int cardGroupCount(int count);

    const MotionBeat* beat(std::string_view name) const;
    float progress(std::string_view name, double t) const;
    float linearProgress(std::string_view name, double t) const;
    float overshoot(std::string_view name, double t) const;
    bool hasStarted(std::string_view name, double t) const;
    bool hasEnded(std::string_view name, double t) const;
    double timeSinceEnd(std::string_view name, double t) const;
    int countedValue(std::string_view name, int target, double t) const;
    float slamScale(std::string_view name, float from, double t) const;
    float impactPulse(double sinceImpact, float amount) const;
    float pushScale(double t) const;
    std::vector<MotionTrailGhost> trail(std::string_view name, double distance, double t) const;
};

// The sports-look card switches (FC_FACEOFF_SCORED, FC_SPORTS_DATA,
// FC_SPORTS_BIG, FC_FACEOFF_DATA): read once per process, on only when the
// value is exactly "1". FC_FACEOFF_DATA falls back to FC_SPORTS_DATA.
bool sportsFlag(std::string_view variable);
