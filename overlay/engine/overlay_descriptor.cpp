#include "overlay/engine/overlay_descriptor.h"

#include <array>

namespace {

struct ModeNames {
    std::string_view wire;
    std::string_view caseName;
};

constexpr std::array<ModeNames, 12> kModes = {{
    {"holdem", "holdem"},
    {"holdem_double", "holdemDouble"},
    {"plo", "plo"},
    {"plo_double", "ploDouble"},
    {"bomb_pot", "bombPot"},
    {"bomb_pot_holdem_double", "bombPotHoldemDouble"},
    {"bomb_pot_plo_single", "bombPotPloSingle"},
    {"bomb_pot_plo", "bombPotPlo"},
    {"plo5", "plo5"},
    {"plo5_double", "plo5Double"},
    {"bomb_pot_plo5", "bombPotPlo5"},
    {"bomb_pot_plo5_double", "bombPotPlo5Double"},
}};

}  // namespace

std::string_view rawValue(OverlayGameMode mode) { return kModes.at(static_cast<size_t>(mode)).wire; }
std::string_view caseName(OverlayGameMode mode) { return kModes.at(static_cast<size_t>(mode)).caseName; }

std::optional<OverlayGameMode> overlayGameModeFromRawValue(std::string_view text) {
    for (size_t i = 0; i < kModes.size(); ++i)
        if (kModes[i].wire == text) return static_cast<OverlayGameMode>(i);
    return std::nullopt;
}
