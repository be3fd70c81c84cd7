#pragma once
// The two HUD styles: classic (flat grey and slate, TT Norms) and premium
// (navy and gold, Inter and Outfit, vector decorations).
#include "overlay/engine/hud_style_provider.h"

namespace overlay::hud {

class ClassicHUDStyle final : public HUDStyleProvider {
public:
    Color primaryTextColor() const override { return white(); }
    Color amountTextColor() const override { return white(0.5); }
    Color actionTextColor() const override { return white(); }
    Color equityTextColor() const override { return white(); }
    Color boardCardFaceColor() const override { return white(); }
    HUDView cardFace(double scale) const override;
    std::optional<Color> cardBorderColor() const override { return std::nullopt; }
    double cardBorderWidth() const override { return 3; }
    double cardGlowRadius() const override { return 6; }
    Color rankColor(std::string_view suit) const override { return classicSuitColor(suit); }
    Color suitColor(std::string_view suit) const override { return classicSuitColor(suit); }
    double cardTextOffsetY() const override { return -20; }
    double cardGlyphScale() const override { return 1; }
    double cardCornerRadius() const override { return 28; }
    std::string cardRankFontName() const override { return "TTNorms-ExtraBold"; }
    std::optional<std::string> cardSuitFontName() const override { return std::nullopt; }
    std::string nameFontName() const override { return "TTNorms-Bold"; }
    std::string equityFontName() const override { return "TTNorms-ExtraBold"; }
    std::string actionFontName() const override { return "TTNorms-ExtraBold"; }
    bool textItalic() const override { return false; }
    double equityTracking() const override { return 0; }
    double nameFontSize() const override { return 65; }
    double nameTracking() const override { return 4; }
    double amountFontSize() const override { return 68; }
    std::string amountFontName() const override { return "TTNorms-ExtraBold"; }
    double amountOffsetY() const override { return 52; }
    double equityFontSize() const override { return 52; }
    double equityBadgeHeight() const override { return 160; }
    double equityBadgeY() const override { return 175; }
    double equityTextOffsetY() const override { return -30; }
    std::optional<std::string> avatarInitialFontName() const override { return std::nullopt; }
    double avatarInitialFontSize() const override { return 120; }
    std::optional<Color> avatarInitialColor() const override { return std::nullopt; }
    double actionTracking() const override { return 3; }
    double amountTracking() const override { return 0; }
    double actionFontSize() const override { return 48; }
    double actionTextOffsetY() const override { return 5; }
    double actionPlateWidth() const override { return 410; }
    double actionLabelOffsetX() const override { return 0; }
    double actionTextOffsetX() const override { return 0; }
    std::optional<TextShadowStyle> nameShadow() const override { return std::nullopt; }
    std::optional<TextShadowStyle> amountShadow() const override { return std::nullopt; }
    std::optional<TextShadowStyle> equityShadow() const override { return std::nullopt; }
    std::optional<TextShadowStyle> cardSuitGlow(bool) const override { return std::nullopt; }
    HUDView plate(double scale) const override;
    HUDView avatarBadge(double scale, double avatarCenterX, double avatarCenterY, double avatarRadius) const override;
    HUDView equityBadge(double scale) const override;
    HUDView actionPlate(double scale) const override;
    HUDView actionPlate(std::string_view, double scale) const override { return actionPlate(scale); }
    HUDView cardBackdrop(double) const override { return {}; }
    HUDView shimmerDecoration(double) const override { return {}; }
    Color potPlateColor() const override { return hex("20293a"); }
    Color potTextColor() const override { return white(); }
};

class PremiumHUDStyle final : public HUDStyleProvider {
public:
    Color primaryTextColor() const override { return white(); }
    Color amountTextColor() const override { return white(); }
    Color actionTextColor() const override { return white(); }
    Color equityTextColor() const override { return white(); }
    Color boardCardFaceColor() const override { return white(); }
    HUDView cardFace(double scale) const override;
    std::optional<Color> cardBorderColor() const override { return hex("cccccc"); }
    double cardBorderWidth() const override { return 3; }
    double cardGlowRadius() const override { return 0; }
    Color rankColor(std::string_view suit) const override { return premiumSuitColor(suit); }
    Color suitColor(std::string_view suit) const override { return premiumSuitColor(suit); }
    double cardTextOffsetY() const override { return -20; }
    double cardGlyphScale() const override { return 1; }
    double cardCornerRadius() const override { return 12; }
    std::string cardRankFontName() const override { return "Inter-Black"; }
    std::optional<std::string> cardSuitFontName() const override { return std::nullopt; }
    std::string nameFontName() const override { return "Outfit-Black"; }
    std::string equityFontName() const override { return "Outfit-Black"; }
    std::string actionFontName() const override { return "Outfit-Black"; }
    bool textItalic() const override { return false; }
    double equityTracking() const override { return 0; }
    double nameFontSize() const override { return 102; }
    double nameTracking() const override { return 4.5; }
    double amountFontSize() const override { return 90; }
    std::string amountFontName() const override { return "Outfit-Black"; }
    double amountOffsetY() const override { return 19; }
    double equityFontSize() const override { return 84; }
    double equityBadgeHeight() const override { return 144; }
    double equityBadgeY() const override { return 170; }
    double equityTextOffsetY() const override { return 20; }
    std::optional<std::string> avatarInitialFontName() const override { return "Outfit-Black"; }
    double avatarInitialFontSize() const override { return 168; }
    std::optional<Color> avatarInitialColor() const override { return withOpacity(premiumSteelStops()[0], 0.8); }
    double actionTracking() const override { return 6; }
    double amountTracking() const override { return 0; }
    double actionFontSize() const override { return 84; }
    double actionTextOffsetY() const override { return 20; }
    double actionPlateWidth() const override { return 810; }
    double actionLabelOffsetX() const override { return 0; }
    double actionTextOffsetX() const override { return 53; }
    std::optional<TextShadowStyle> nameShadow() const override { return TextShadowStyle{black(0.7), 3}; }
    std::optional<TextShadowStyle> amountShadow() const override { return TextShadowStyle{black(0.7), 3}; }
    std::optional<TextShadowStyle> equityShadow() const override { return TextShadowStyle{black(0.7), 3}; }
    std::optional<TextShadowStyle> cardSuitGlow(bool) const override { return std::nullopt; }
    HUDView plate(double scale) const override;
    HUDView avatarBadge(double scale, double avatarCenterX, double avatarCenterY, double avatarRadius) const override;
    HUDView equityBadge(double scale) const override;
    HUDView actionPlate(double scale) const override { return actionPlate("", scale); }
    HUDView actionPlate(std::string_view actionText, double scale) const override;
    HUDView cardBackdrop(double scale) const override;
    HUDView shimmerDecoration(double scale) const override;
    Color potPlateColor() const override { return premiumNavyStops()[1]; }
    Color potTextColor() const override { return white(); }
};

}  // namespace overlay::hud
