#pragma once
// What one native overlay renderer is made for: its canvas orientation and
// the game variant its board and seats are laid out for.
#include <cstdint>
#include <optional>
#include <string_view>

enum class OverlayAspect : std::uint8_t { horizontal = 0, vertical = 1 };

enum class OverlayGameMode : std::uint8_t {
    holdem = 0,
    holdemDouble,
    plo,
    ploDouble,
    bombPot,
    bombPotHoldemDouble,
    bombPotPloSingle,
    bombPotPlo,
    plo5,
    plo5Double,
    bombPotPlo5,
    bombPotPlo5Double,
};

// The wire name ("bomb_pot_plo_single"), and the case name for log lines
// ("bombPotPloSingle").
std::string_view rawValue(OverlayGameMode mode);
std::string_view caseName(OverlayGameMode mode);
std::optional<OverlayGameMode> overlayGameModeFromRawValue(std::string_view text);

struct OverlayDescriptor {
    OverlayAspect aspect = OverlayAspect::horizontal;
    OverlayGameMode gameMode = OverlayGameMode::holdem;

    // The vertical preview overlay of the main window.
    static constexpr OverlayDescriptor shortsDefault() { return {OverlayAspect::vertical, OverlayGameMode::holdem}; }

    // 1920 × 1080 landscape or 1080 × 1920 portrait.
    int logicalWidth() const { return aspect == OverlayAspect::vertical ? 1080 : 1920; }
    int logicalHeight() const { return aspect == OverlayAspect::vertical ? 1920 : 1080; }

    friend constexpr bool operator==(const OverlayDescriptor&, const OverlayDescriptor&) = default;
};
