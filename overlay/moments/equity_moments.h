#pragma once
// The equity moments as the animator holds them: the "needs" moment of one
// seat and the equity swing, each with its time on screen.
#include <optional>
#include <string>

struct EquityMoments {
    struct Seat {
        long long seatId = 0;
        std::string name;
        std::optional<std::string> avatarUrl;
        double equity = 0;
        bool hasChips = false;
        bool called = false;
    };
    struct Needs {
        Seat seat;
        double start = 0;
        std::optional<double> exitAt;
    };
    struct Swing {
        double start = 0;
        double exitAt = 0;
    };
    std::optional<Needs> needs, needsCandidate;
    std::optional<Swing> swing;

    // How strongly a moment is on screen at time t: rises over 0.35 s from
    // its start and falls over 0.35 s from its exit.
    static float highlightAlpha(double t, const EquityMoments& moments);
};
