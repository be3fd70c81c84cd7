#pragma once
// Text measurement and fitting for the overlay graphics: a process-wide
// cached width measure, the title face's size rule, the sports-look text
// colour, percentage readout widths and the fitting of player names into the
// name lines of the moment cards (memoised process-wide as well).
// Draw::makeTextSprite (draw.h) turns a text into a glyph sprite.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "overlay/engine/name_fit.h"

// The sports look's title face.
inline constexpr std::string_view kTitleFontName = "FeltcastDrive-TitleBold";

float measureTextWidthCached(std::string_view text, const std::optional<std::string>& fontFamily = std::nullopt,
                             float size = 40, float letterSpacing = 0);
// The number of entries the width cache holds (emptied above 512 on a store).
size_t textWidthCacheCount();

float titleFontRatio();
// The title face and size for a text, none when the text keeps its face.
std::optional<std::pair<std::string, double>> titleFontOverride(std::string_view text, double size);
// The same rule for a given ratio (the process uses titleFontRatio()).
std::optional<std::pair<std::string, double>> titleFontOverride(std::string_view text, double size, float ratio);

std::uint32_t sportsTextColor(std::uint32_t color);

struct PercentReadoutWidths {
    float prefix = 0, digit = 0, total = 0;
};
PercentReadoutWidths percentReadoutWidths(const std::optional<std::string>& prefix, int digits, float scale,
                                          float size);

TextFit::NameFit fitNameToWidth(const std::string& upperName, float size, float letterSpacing, float maximumWidth,
                                float minimumScale);
TextFit::NameFit fitMomentName(const std::string& name, bool narrow, bool headline);
TextFit::NameFit fitCompactMomentName(const std::string& name);
size_t nameFitCacheCount();

// The shortest decimal that reads back to the same 32-bit float, with ".0"
// for whole numbers ("40.0", "0.72").
std::string shortestFloatText(float value);
