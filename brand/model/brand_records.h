#pragma once
// The brand records that the configuration stores and edits: placed brand
// items (images, text, tickers, shapes) grouped into named looks for cash or
// tournament play, their JSON dictionaries, and a placement's draw-ready
// render record. Identifiers are UUIDs in their text form.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/json_value.h"
#include "core/model/brand_placement_render.h"

enum class BrandSuite { cash, tournament };
std::string_view brandSuiteText(BrandSuite suite);
std::optional<BrandSuite> brandSuiteFromText(std::string_view text);

// In the brand studio's order; the text forms equal the names.
enum class BrandStudioScreen { liveHand, statsCards, tournament, breakHighlights, verticalShort, tvClock };
std::string_view brandStudioScreenText(BrandStudioScreen screen);
std::optional<BrandStudioScreen> brandStudioScreenFromText(std::string_view text);

// True for the 8-4-4-4-12 hexadecimal form.
bool isUuidText(std::string_view text);
// A new random (version 4) UUID, upper-case.
std::string makeUuid();

struct BrandPlacement {
    std::string id;
    std::string file;
    bool vertical = false;
    std::set<BrandStudioScreen> screens;
    bool cuedOff = false;

    // Where and how it is drawn.
    BrandItemKind kind = BrandItemKind::image;
    double centerX = 0.5;
    double centerY = 0.5;
    double scale = 1;
    bool ridesPotBar = false;
    std::string text;
    std::optional<std::string> textSource;  // a live source that replaces `text`
    std::string fontFamily;
    std::string color = "#FFFFFF";
    double letterSpacing = 0;
    bool goldPlate = false;
    double opacity = 1;
    BrandEntrance entrance = BrandEntrance::none;
    BrandLoopEffect loopEffect = BrandLoopEffect::none;
    BrandTextPlate plate = BrandTextPlate::none;
    BrandPlateShape plateShape = BrandPlateShape::rounded;
    std::string plateColor;
    std::string plateAccent;
    std::vector<std::string> rotationFiles;
    double rotateSecs = 6;
    double tickerSpeed = 60;
    double tickerWidth = 1;
    std::string tickerBg;
    std::string plateColor2;
    std::string plateStroke;
    double plateStrokeWidth = 0;
    std::string glowColor;
    double glowRadius = 0;
    double plateSplitAngle = 0;
    double plateSplitHard = 0;
    double plateScan = 0;
    double plateBevel = 0;
    double plateGloss = 0;
    double plateArc = 0;
    double shapeW = 100;
    double shapeH = 40;
    bool tickerPotBar = false;
    std::string tickerLabel;
    std::string tickerSub;

    // None when the object has no valid "id" or a member of the wrong type.
    static std::optional<BrandPlacement> fromDictionary(const JsonValue& object);
    JsonValue asDictionary() const;

    // Resolves a live text source to its current text (none: keep `text`).
    using LiveText = std::function<std::optional<std::string>(std::string_view source)>;
    BrandPlacementRender makeRender(const LiveText& liveText = {}) const;

    friend bool operator==(const BrandPlacement&, const BrandPlacement&) = default;
};

struct BrandLook {
    std::string id;
    std::string name;
    std::vector<BrandPlacement> placements;
    BrandSuite suite = BrandSuite::cash;
    bool seededEventName = false;

    // None without a valid "id"; placements that do not decode are left out.
    static std::optional<BrandLook> fromDictionary(const JsonValue& object);
    JsonValue asDictionary() const;

    friend bool operator==(const BrandLook&, const BrandLook&) = default;
};

// 0xAARRGGBB from six hexadecimal digits (one leading "#" allowed), alpha
// from the opacity; anything else is white.
PackedColor packColor(std::string_view hex, double opacity);
