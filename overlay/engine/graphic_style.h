#pragma once
// The operator's graphic style of the player HUDs.
#include <optional>
#include <string>
#include <string_view>

enum class GraphicStyle { classic, premium, verticalClassic, verticalPremium };

inline constexpr GraphicStyle allGraphicStyles[] = {GraphicStyle::classic, GraphicStyle::premium,
                                                    GraphicStyle::verticalClassic, GraphicStyle::verticalPremium};

// The raw value, which is also the display name.
std::string_view rawValue(GraphicStyle style);
// Exact: one of the four raw values, else none.
std::optional<GraphicStyle> graphicStyleFromRawValue(std::string_view text);
// The stored-style rule: the classic styles map to their premium twins and
// anything unknown (or nothing) to premium.
GraphicStyle graphicStyleFromStored(const std::optional<std::string>& text);
