#pragma once
// The draw-ready form of a brand placement: colours packed, numbers clamped,
// every choice an enumeration, so the renderer draws it without parsing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An enumeration written and read as text codes; an unknown code reads as none.
template <class Tag, class CaseT, std::size_t N>
struct CodedEnum {
    using Case = CaseT;
    Case value{};

    constexpr CodedEnum() = default;
    constexpr CodedEnum(Case c) : value(c) {}

    std::string_view code() const { return Tag::codes[static_cast<std::size_t>(value)]; }
    static std::optional<CodedEnum> fromCode(std::string_view code) {
        for (std::size_t i = 0; i < N; ++i) {
            if (Tag::codes[i] == code) return CodedEnum(static_cast<Case>(i));
        }
        return std::nullopt;
    }
    static std::array<CodedEnum, N> allCases() {
        std::array<CodedEnum, N> all{};
        for (std::size_t i = 0; i < N; ++i) all[i] = CodedEnum(static_cast<Case>(i));
        return all;
    }
    std::size_t hash() const { return std::hash<std::string_view>{}(code()); }
    friend constexpr bool operator==(CodedEnum, CodedEnum) = default;
};

#define FC_CODED_ENUM(Name, N, ...)                                                       \
    struct Name##Codes {                                                                   \
        enum Case : std::uint8_t { __VA_ARGS__ };                                          \
        static const std::array<std::string_view, N> codes;                                \
    };                                                                                     \
    struct Name : CodedEnum<Name##Codes, Name##Codes::Case, N>, Name##Codes {              \
        using CodedEnum::CodedEnum;                                                        \
        using Case = Name##Codes::Case;                                                    \
        constexpr Name(CodedEnum base) : CodedEnum(base) {}                                \
    };

FC_CODED_ENUM(BrandItemKind, 4, image, text, ticker, shape)
FC_CODED_ENUM(BrandEntrance, 4, none, fade, slideUp, slideDown)
FC_CODED_ENUM(BrandLoopEffect, 5, none, shine, orbit, neonPulse, sweep)
FC_CODED_ENUM(BrandTextPlate, 3, none, plate, plateRule)
FC_CODED_ENUM(BrandPlateShape, 8, rounded, square, pill, angled, chevron, notch, hexagon, slant)

// 0xAARRGGBB; a colour of 0xFFFFFF or below (alpha 0) counts as absent.
using PackedColor = std::uint32_t;
constexpr bool colorIsSet(PackedColor color) { return color > 0xFFFFFFu; }

// Bits of BrandPlacementRender::screensMask, in the brand studio's screen order.
enum BrandScreenBit : std::uint8_t {
    screenLiveHand = 1, screenStatsCards = 2, screenTournament = 4, screenBreakHighlights = 8,
    screenVerticalShort = 16, screenTvClock = 32
};

struct BrandPlacementRender {
    std::string file;
    bool vertical = false;
    float centerX = 0;
    float centerY = 0;
    float scale = 1;
    std::string id;
    BrandItemKind kind;
    bool ridesPotBar = false;
    std::uint8_t screensMask = 0;
    std::string text;
    std::string fontFamily;
    PackedColor color = 0xFFFFFFFFu;
    float letterSpacing = 0;
    bool goldPlate = false;
    float opacity = 1;
    BrandEntrance entrance;
    BrandLoopEffect loopEffect;
    BrandTextPlate plate;
    BrandPlateShape plateShape;
    PackedColor plateColor = 0;
    PackedColor plateAccent = 0;
    std::vector<std::string> rotationFiles;
    float rotateSecs = 2;
    float tickerSpeed = 20;
    float tickerWidth = 1;
    PackedColor tickerBg = 0;
    PackedColor plateColor2 = 0;
    PackedColor plateStroke = 0;
    float plateStrokeWidth = 0;
    PackedColor glowColor = 0;
    float glowRadius = 0;
    float plateSplitAngle = 0;
    float plateSplitHard = 0;
    float plateScan = 0;
    float plateBevel = 0;
    float plateGloss = 0;
    float plateArc = 0;
    float shapeW = 4;
    float shapeH = 4;
    bool tickerPotBar = false;
    std::string tickerLabel;
    std::string tickerSub;

    // Drawn with the styled-plate path rather than the plain plate.
    bool usesStyledPlate() const;

    friend bool operator==(const BrandPlacementRender&, const BrandPlacementRender&) = default;
};

float plateShapeAngledFactor(BrandPlateShape shape);
float plateShapeChevronFactor(BrandPlateShape shape);
float plateShapeSlantFactor(BrandPlateShape shape);
