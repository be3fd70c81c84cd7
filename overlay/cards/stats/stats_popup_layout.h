#pragma once
// The layout of a stats or story card: its rectangle on the reference surface
// (1920 × 1080 landscape, 1080 × 1920 portrait), its header and row metrics and
// its row count, made from one of two templates. Plain values, renderer thread.
#include <array>
#include <string_view>

#include "core/model/game_mode.h"
#include "overlay/engine/overlay_layout.h"

struct RenderState;

struct StatsPopupLayout {
    LayoutRect frame;  // top-left corner, width, height
    float cornerRadius = 26;
    float headerHeight = 70;
    float bottomGap = 6;
    float rowHeight = 56;
    std::array<float, 4> metricsA{12, 32, 26, 110};  // lengths of the stats card bodies
    std::array<float, 2> metricsB{64, 22};
    double titleFontSize = 34;
    double rowFontSize = 24;
    std::array<double, 2> secondaryFontSizes{32, 18};
    float headerSlantDegrees = 12;
    float barSlantDegrees = -15;
    float scale = 1;
    int rows = 5;
    bool bottomAnchored = false;  // grows upwards when it gets taller
    bool sportsWide = false;      // the sports look on a landscape surface

    static const StatsPopupLayout& landscapeTemplate();
    static const StatsPopupLayout& portraitTemplate();

    // rows × rowHeight + headerHeight + bottomGap + 4 × scale.
    float heightFor(int rowCount) const;
    // The same card with `rowCount` rows and its height to match.
    StatsPopupLayout withRows(int rowCount) const;
    // Every length scaled by `factor`, the frame moved to `origin`.
    StatsPopupLayout scaled(float factor, LayoutPoint origin) const;

    friend bool operator==(const StatsPopupLayout&, const StatsPopupLayout&) = default;
};

namespace StatsPopup {
// Whether `kind` is one of the story kinds the story-card pass draws.
bool isStoryKind(std::string_view kind);

// The layout of a card of `kind` on a portrait or landscape surface; `centered`
// for a card shown alone in the middle of the picture.
StatsPopupLayout layout(std::string_view kind, const RenderState& state, bool portrait, bool centered);
}  // namespace StatsPopup

// The lowest y stacked cards may reach: 30 above the board of the game mode on
// a W × H surface (above the pot bar when the layout has no board slots).
float boardTopY(GameMode mode, float width, float height);
