#pragma once
// The style of the view-based overlay's player HUD, hole and board cards and
// pot plate: fonts, sizes, tracking, colours, offsets in the HUD's reference
// units, and the decoration views. Providers hold no state; every getter
// returns the same value on every call.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "overlay/engine/hud_view.h"

namespace overlay::hud {

struct TextShadowStyle {
    Color color;
    double radius = 0;
    friend bool operator==(const TextShadowStyle&, const TextShadowStyle&) = default;
};

class HUDStyleProvider {
public:
    virtual ~HUDStyleProvider() = default;

    virtual Color primaryTextColor() const = 0;
    virtual Color amountTextColor() const = 0;
    virtual std::optional<Paint> amountTextGradient() const { return std::nullopt; }
    virtual Color actionTextColor() const = 0;
    virtual Color equityTextColor() const = 0;
    virtual std::optional<Paint> equityTextGradient() const { return std::nullopt; }
    virtual Color boardCardFaceColor() const = 0;
    virtual HUDView cardFace(double scale) const = 0;
    virtual std::optional<Color> cardBorderColor() const = 0;
    virtual double cardBorderWidth() const = 0;
    virtual double cardGlowRadius() const = 0;
    virtual Color rankColor(std::string_view suit) const = 0;
    virtual Color suitColor(std::string_view suit) const = 0;
    virtual double cardTextOffsetY() const = 0;
    virtual double cardGlyphScale() const = 0;
    virtual double cardCornerRadius() const = 0;
    virtual std::string cardRankFontName() const = 0;
    virtual std::optional<std::string> cardSuitFontName() const = 0;
    virtual std::string nameFontName() const = 0;
    virtual std::string equityFontName() const = 0;
    virtual std::string actionFontName() const = 0;
    virtual bool textItalic() const = 0;
    virtual double equityTracking() const = 0;
    virtual double nameFontSize() const = 0;
    virtual double nameTracking() const = 0;
    virtual double amountFontSize() const = 0;
    virtual std::string amountFontName() const = 0;
    virtual double amountOffsetY() const = 0;
    virtual double equityFontSize() const = 0;
    virtual double equityBadgeHeight() const = 0;
    virtual double equityBadgeY() const = 0;
    virtual double equityTextOffsetY() const = 0;
    virtual std::optional<std::string> avatarInitialFontName() const = 0;
    virtual double avatarInitialFontSize() const = 0;
    virtual std::optional<Color> avatarInitialColor() const = 0;
    virtual double actionTracking() const = 0;
    virtual double amountTracking() const = 0;
    virtual double actionFontSize() const = 0;
    virtual double actionTextOffsetY() const = 0;
    virtual double actionPlateWidth() const = 0;
    virtual double actionLabelOffsetX() const = 0;
    virtual double actionTextOffsetX() const = 0;
    virtual std::optional<TextShadowStyle> nameShadow() const = 0;
    virtual std::optional<TextShadowStyle> amountShadow() const = 0;
    virtual std::optional<TextShadowStyle> equityShadow() const = 0;
    virtual std::optional<TextShadowStyle> cardSuitGlow(bool suitIsRed) const = 0;
    virtual HUDView plate(double scale) const = 0;
    virtual HUDView avatarBadge(double scale, double avatarCenterX, double avatarCenterY,
                                double avatarRadius) const = 0;
    virtual HUDView equityBadge(double scale) const = 0;
    virtual HUDView actionPlate(double scale) const = 0;
    virtual HUDView actionPlate(std::string_view actionText, double scale) const = 0;
    virtual HUDView cardBackdrop(double scale) const = 0;
    virtual HUDView shimmerDecoration(double scale) const = 0;
    virtual Color potPlateColor() const = 0;
    virtual Color potTextColor() const = 0;

    // The fall-backs the consumers apply to the optional requirements.
    std::string resolvedAvatarInitialFontName() const { return avatarInitialFontName().value_or(equityFontName()); }
    Color resolvedAvatarInitialColor() const {
        return avatarInitialColor().value_or(withOpacity(primaryTextColor(), 0.5));
    }
};

// The two rank/suit colour rules (the suit letter in either case).
Color classicSuitColor(std::string_view suit);
Color premiumSuitColor(std::string_view suit);
// The (top, bottom) stops of the premium action plate for an action text.
std::pair<Color, Color> actionColorPair(std::string_view actionText);

// The premium colour lists, top to bottom.
const std::vector<Color>& premiumNavyStops();
const std::vector<Color>& premiumSteelStops();
const std::vector<Color>& premiumGoldStops();

class ClassicHUDStyle;
class PremiumHUDStyle;

}  // namespace overlay::hud
