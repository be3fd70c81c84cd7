#include "overlay/engine/hud_styles.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "overlay/engine/premium_hud_decorations.h"
#include "overlay/viewbased/avatar_badge_shape.h"

namespace overlay::hud {

Color hex(std::string_view text) { return audio::mixer::colorFromHex(text); }
Color white(double opacity) { return {1, 1, 1, opacity}; }
Color black(double opacity) { return {0, 0, 0, opacity}; }
Color clear() { return {0, 0, 0, 0}; }
Color withOpacity(Color color, double opacity) {
    color.alpha *= opacity;
    return color;
}

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

HUDView roundedRect(std::string name, double radius, Color fill) {
    HUDView view;
    view.name = std::move(name);
    view.shape = ShapeKind::roundedRect;
    view.cornerRadius = radius;
    view.fill = Paint::solid(fill);
    return view;
}

}  // namespace

Color classicSuitColor(std::string_view suit) {
    const std::string s = upper(suit);
    return hex(s == "H" || s == "D" ? "cc1111" : "111111");
}

Color premiumSuitColor(std::string_view suit) {
    const std::string s = upper(suit);
    if (s == "H") return hex("E61233");
    if (s == "D") return hex("2979FF");
    if (s == "C") return hex("2E7D32");
    return hex("111111");
}

std::pair<Color, Color> actionColorPair(std::string_view actionText) {
    const std::string a = upper(actionText);
    if (contains(a, "ALL IN") || contains(a, "ALL-IN") || contains(a, "3-BET") || contains(a, "RE-RAISE") ||
        contains(a, "RAISE"))
        return {hex("ff4a4a"), hex("990000")};
    if (contains(a, "BET")) return {hex("ff9d00"), hex("994d00")};
    if (contains(a, "CHECK")) return {hex("3bcf6d"), hex("156630")};
    if (a == "CALL") return {hex("4a90e2"), hex("003366")};
    if (endsWith(a, " CALL") && contains(a, "TO CALL")) return {hex("6b7c93"), hex("2c3645")};
    if (endsWith(a, " CALL")) return {hex("4a90e2"), hex("003366")};
    return {hex("6b7c93"), hex("2c3645")};
}

const std::vector<Color>& premiumNavyStops() {
    static const std::vector<Color> stops{hex("2a3a52"), hex("121b29"), hex("080d14")};
    return stops;
}
const std::vector<Color>& premiumSteelStops() {
    static const std::vector<Color> stops{hex("7a92b8"), hex("3c5275"), hex("18273b")};
    return stops;
}
const std::vector<Color>& premiumGoldStops() {
    static const std::vector<Color> stops{hex("ffe699"), hex("d4af37"), hex("aa8620"), hex("ffdf73")};
    return stops;
}

// Classic ------------------------------------------------------------------

HUDView ClassicHUDStyle::cardFace(double scale) const { return roundedRect("ClassicCardFace", 28 * scale, white()); }

HUDView ClassicHUDStyle::plate(double scale) const {
    HUDView view;
    view.name = "ClassicPlate";
    view.shape = ShapeKind::polygon;
    view.polygon = {{420 * scale, 200 * scale}, {1200 * scale, 200 * scale}, {1130 * scale, 340 * scale},
                    {350 * scale, 340 * scale}};
    view.fill = Paint::solid(hex("20293a"));
    return view;
}

HUDView ClassicHUDStyle::avatarBadge(double scale, double cx, double cy, double r) const {
    return avatarBadgeShape(scale, cx, cy, r);
}

HUDView ClassicHUDStyle::equityBadge(double scale) const {
    return roundedRect("ClassicEquityBadge", 22 * scale, hex("6b7280"));
}

HUDView ClassicHUDStyle::actionPlate(double scale) const {
    return roundedRect("ClassicActionPlate", 20 * scale, hex("6b7280"));
}

// Premium ------------------------------------------------------------------

HUDView PremiumHUDStyle::cardFace(double scale) const { return roundedRect("PremiumCardFace", 12 * scale, white()); }
HUDView PremiumHUDStyle::plate(double scale) const { return premiumPlate(scale); }
HUDView PremiumHUDStyle::avatarBadge(double scale, double cx, double cy, double r) const {
    return premiumAvatarBadge(scale, cx, cy, r);
}
HUDView PremiumHUDStyle::equityBadge(double scale) const { return premiumEquityBadge(scale); }
HUDView PremiumHUDStyle::actionPlate(std::string_view actionText, double scale) const {
    return premiumActionPlate(actionText, scale);
}
HUDView PremiumHUDStyle::cardBackdrop(double scale) const { return premiumCardBackdrop(scale); }
HUDView PremiumHUDStyle::shimmerDecoration(double scale) const { return premiumShimmerDecoration(scale, 0); }

}  // namespace overlay::hud
