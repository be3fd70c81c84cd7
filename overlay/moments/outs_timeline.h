#pragma once
// The outs strips with a life of their own: a seat's strip comes a moment after
// its outs arrive, stays while they stay the same, leaves with a short exit
// when they change, and a new board card that is one of its outs is a hit.
// All times are seconds on the animator's frame clock; nothing reads a clock.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "overlay/moments/moment_payloads.h"

class OutsTimeline {
public:
    struct Entry {
        OutsPayload::Seat seat;
        std::int64_t boardIndex = 0;
        std::string street;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    struct Strip {
        Entry entry;
        double shownAt = 0;
        std::optional<double> hiddenAt;
    };
    struct Hit {
        std::int64_t seatId = 0;
        std::string card;  // as spelled on the board
        double at = 0;
        friend bool operator==(const Hit&, const Hit&) = default;
    };
    struct HeartbeatChange {
        bool on = false;
        double at = 0;
        friend bool operator==(const HeartbeatChange&, const HeartbeatChange&) = default;
    };

    static constexpr double kExitSeconds = 0.22;
    static constexpr double kHitHoldSeconds = 1.8;

    // Once per animator frame step.
    void update(const std::optional<OutsPayload>& payload, bool handActive, const std::vector<int>& boardCounts,
                const std::vector<std::vector<std::string>>& boards, double now);
    // The strips to draw for a seat, oldest first.
    std::vector<Strip> stripsForSeat(std::int64_t seatId, double now) const;
    // Keeps a seat's strip 0.12 s ahead while its cards still move.
    void deferStrip(std::int64_t seatId, double now);
    bool hasVisibleStrips(double now) const;
    std::vector<double> currentShownTimes() const;

    // The last step of update: switches the heartbeat on or off.
    void updateHeartbeat(bool handActive, double now);
    std::vector<Hit> takeNewHits();
    std::vector<HeartbeatChange> takeHeartbeatChanges();
    // The seat's shake (points) for 0.6 s after a hit on it.
    std::array<float, 2> hitShake(std::int64_t seatId, double now) const;
    // The glow, 0 to 1, of the seat's latest hit (up to 1.8 s after it).
    float seatHitGlow(std::int64_t seatId, double now) const;
    // The strongest glow of the hits on this board card (matched by key).
    float cardHitGlow(const std::string& card, double now) const;
    bool isAnimating(double now) const;

    // The match key: upper case, a leading "T" read as "10".
    static std::string matchKey(const std::string& card);

    std::map<std::int64_t, Strip> current;
    std::vector<Strip> leaving;
    std::optional<std::vector<int>> lastBoardCounts;
    std::optional<std::vector<std::vector<std::string>>> lastBoards;
    std::map<std::int64_t, Hit> hits;
    std::vector<Hit> newHits;
    bool heartbeatOn = false;
    std::vector<HeartbeatChange> heartbeatChanges;
};
