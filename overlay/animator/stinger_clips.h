#pragma once
// The hand-transition stinger clips: which kinds are ready to play, and the
// rotation that alternates the clips toward the break and toward live.
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

enum class StingerKind { signature, wipe, supernova, shutter, iris, cards, push };

// The case name ("signature", "wipe", ...).
std::string_view stingerName(StingerKind kind);

class StingerClips {
public:
    enum class Toward { breakScreen, live };

    static StingerClips& shared();

    // Whether that kind's clip is loaded and ready; false for a kind without a clip.
    bool isReady(StingerKind kind) const;
    // The clip loader marks a kind ready (or not).
    void setReady(StingerKind kind, bool ready);
    // The next clip for a direction, advancing the rotation; none (rotation
    // unchanged) when that clip is not ready.
    std::optional<StingerKind> pick(Toward toward);

private:
    mutable std::mutex lock_;  // guards the fields below
    std::set<StingerKind> ready_;
    std::optional<StingerKind> nextBreak_;
    std::optional<StingerKind> nextDeal_;
};

// The "BombPotSupernova" user default: on unless it holds a false Bool.
bool bombPotSupernovaEnabled();
