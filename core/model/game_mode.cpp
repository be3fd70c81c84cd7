#include "core/model/game_mode.h"

#include <array>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, GameMode::Case>, 12> wireNames{{
    {"holdem", GameMode::holdem},
    {"holdem_double", GameMode::holdemDouble},
    {"plo", GameMode::plo},
    {"plo_double", GameMode::ploDouble},
    {"bomb_pot", GameMode::bombPot},
    {"bomb_pot_holdem_double", GameMode::bombPotHoldemDouble},
    {"bomb_pot_plo_single", GameMode::bombPotPloSingle},
    {"bomb_pot_plo", GameMode::bombPotPlo},
    {"plo5", GameMode::plo5},
    {"plo5_double", GameMode::plo5Double},
    {"bomb_pot_plo5", GameMode::bombPotPlo5},
    {"bomb_pot_plo5_double", GameMode::bombPotPlo5Double},
}};

}  // namespace

GameMode GameMode::fromWireName(std::string_view name) {
    constexpr std::string_view hilo = "_hilo";
    if (name.ends_with(hilo)) name.remove_suffix(hilo.size());
    std::string normalised;
    constexpr std::string_view bigO = "big_o";
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i).starts_with(bigO)) {
            normalised += "plo5";
            i += bigO.size();
        } else {
            normalised += name[i++];
        }
    }
    for (const auto& [wire, mode] : wireNames) {
        if (wire == normalised) return mode;
    }
    return idle;
}

bool GameMode::isDoubleBoard() const {
    switch (value) {
        case holdemDouble: case ploDouble: case bombPotHoldemDouble: case bombPotPlo: case plo5Double:
        case bombPotPlo5Double: return true;
        default: return false;
    }
}

bool GameMode::isOmaha() const {
    switch (value) {
        case plo: case ploDouble: case bombPotPloSingle: case bombPotPlo: case plo5: case plo5Double:
        case bombPotPlo5: case bombPotPlo5Double: return true;
        default: return false;
    }
}

bool GameMode::isFiveCardOmaha() const {
    switch (value) {
        case plo5: case plo5Double: case bombPotPlo5: case bombPotPlo5Double: return true;
        default: return false;
    }
}

bool GameMode::isBombPot() const {
    switch (value) {
        case bombPot: case bombPotHoldemDouble: case bombPotPloSingle: case bombPotPlo: case bombPotPlo5:
        case bombPotPlo5Double: return true;
        default: return false;
    }
}
