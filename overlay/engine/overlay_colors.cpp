#include "overlay/engine/overlay_colors.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace {
OverlayColor scaled(OverlayColor c, float k) { return {c.r * k, c.g * k, c.b * k, 1}; }
}  // namespace

namespace OverlayColors {
const OverlayColor winGreen{0.239216f, 0.941176f, 0.541176f, 1};
const OverlayColor lossRed{1.0f, 0.301961f, 0.368627f, 1};
const OverlayColor gold{0.949020f, 0.756863f, 0.305882f, 1};
const OverlayColor white{1, 1, 1, 1};
const OverlayColor winGreen80 = scaled(winGreen, 0.8f);
const OverlayColor darkWinGreen = scaled(winGreen, 0.32f);
const OverlayColor lossRed86 = scaled(lossRed, 0.86f);
const OverlayColor darkLossRed = scaled(lossRed, 0.34f);
}  // namespace OverlayColors

int classifyActionText(std::string_view text, bool raiseAsBet) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    auto hasAny = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](std::string_view w) { return upper.find(w) != std::string::npos; });
    };
    if (hasAny({"ALL IN", "ALL-IN", "ALLIN", "SHOVE"})) return 7;
    if (hasAny({"STRAD"})) return 8;
    if (hasAny({"3-BET", "4-BET", "5-BET", "3BET", "4BET", "RE-RAISE", "RERAISE"})) return 6;
    if (hasAny({"RAISE"})) return raiseAsBet ? 5 : 6;
    if (hasAny({"BET"})) return 5;
    if (hasAny({"CALL"})) return hasAny({"TO CALL"}) ? 1 : 4;
    if (hasAny({"CHECK"})) return 3;
    if (hasAny({"FOLD", "MUCK"})) return 2;
    return 0;
}
