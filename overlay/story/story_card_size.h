#pragma once
// The size of a story card in its own units: 480 or 560 wide and 360 high,
// or, for the kinds drawn at a fixed size in the sports look, that size.
#include <optional>
#include <string_view>

#include "overlay/engine/overlay_layout.h"

// The fixed size of a story kind, none for kinds without one.
std::optional<LayoutSize> storyCardSize(std::string_view kind);

// The width of a story card; with `fixedSize` a kind's fixed size wins.
float storyCardWidth(std::string_view kind, bool fixedSize = false);
