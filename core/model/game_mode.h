#pragma once
// The variant being dealt, parsed from the backend's game-mode name, and the
// family questions the overlay and card reading ask of it.
#include <string_view>

struct GameMode {
    enum Case {
        holdem, holdemDouble, plo, ploDouble, bombPot, bombPotHoldemDouble, bombPotPloSingle, bombPotPlo,
        plo5, plo5Double, bombPotPlo5, bombPotPlo5Double, idle
    };
    Case value = idle;

    constexpr GameMode() = default;
    constexpr GameMode(Case c) : value(c) {}

    // Drops one "_hilo" suffix, reads "big_o" as "plo5", then matches the names
    // exactly; any other name gives idle.
    static GameMode fromWireName(std::string_view name);

    bool isDoubleBoard() const;
    bool isOmaha() const;
    bool isFiveCardOmaha() const;
    bool isBombPot() const;

    friend constexpr bool operator==(GameMode, GameMode) = default;
};
