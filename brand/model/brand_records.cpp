#include "brand/model/brand_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::json;

constexpr std::array<std::string_view, 6> screenTexts = {"liveHand", "statsCards", "tournament",
                                                         "breakHighlights", "verticalShort", "tvClock"};

// Member readers: a missing or null member keeps the default; a member of
// another type makes the record unreadable.
struct Reader {
    const json& o;
    bool ok = true;
    template <class T, class Check>
    void read(const char* key, T& out, Check check) {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return;
        if (!check(*it)) {
            ok = false;
            return;
        }
        out = it->template get<T>();
    }
    void text(const char* key, std::string& out) { read(key, out, [](const json& v) { return v.is_string(); }); }
    void flag(const char* key, bool& out) { read(key, out, [](const json& v) { return v.is_boolean(); }); }
    void number(const char* key, double& out) {
        read(key, out, [](const json& v) { return v.is_number() && std::isfinite(v.get<double>()); });
    }
    template <class E>
    void coded(const char* key, E& out) {
        std::string code;
        text(key, code);
        if (code.empty()) return;
        if (auto value = E::fromCode(code)) out = *value;  // an unknown code keeps the default
    }
};

float clampTo(double v, double lo, double hi) { return static_cast<float>(std::clamp(v, lo, hi)); }
float atLeast(double v, double lo) { return static_cast<float>(std::max(v, lo)); }
}  // namespace

std::string_view brandSuiteText(BrandSuite suite) { return suite == BrandSuite::cash ? "cash" : "tournament"; }

std::optional<BrandSuite> brandSuiteFromText(std::string_view text) {
    if (text == "cash") return BrandSuite::cash;
    if (text == "tournament") return BrandSuite::tournament;
    return std::nullopt;
}

std::string_view brandStudioScreenText(BrandStudioScreen screen) { return screenTexts[static_cast<std::size_t>(screen)]; }

std::optional<BrandStudioScreen> brandStudioScreenFromText(std::string_view text) {
    for (std::size_t i = 0; i < screenTexts.size(); ++i)
        if (screenTexts[i] == text) return static_cast<BrandStudioScreen>(i);
    return std::nullopt;
}

bool isUuidText(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string makeUuid() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::array<unsigned char, 16> bytes{};
    for (auto& b : bytes) b = static_cast<unsigned char>(engine());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

PackedColor packColor(std::string_view hex, double opacity) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    std::uint32_t rgb = 0xFFFFFF;
    if (hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        rgb = static_cast<std::uint32_t>(std::stoul(std::string(hex), nullptr, 16));
    }
    const double a = std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0);
    const auto alpha = static_cast<std::uint32_t>(std::lround(a * 255.0));
    return (alpha << 24) | rgb;
}

std::optional<BrandPlacement> BrandPlacement::fromDictionary(const JsonValue& value) {
    const json& o = value.json();
    if (!o.is_object()) return std::nullopt;
    BrandPlacement p;
    Reader r{o};
    r.text("id", p.id);
    if (!isUuidText(p.id)) return std::nullopt;
    r.text("file", p.file);
    r.flag("vertical", p.vertical);
    r.flag("cued_off", p.cuedOff);
    if (auto it = o.find("screens"); it != o.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto& s : *it) {
            if (!s.is_string()) return std::nullopt;
            if (auto screen = brandStudioScreenFromText(s.get<std::string>())) p.screens.insert(*screen);
        }
    }
    r.coded("kind", p.kind);
    r.number("center_x", p.centerX);
    r.number("center_y", p.centerY);
    r.number("scale", p.scale);
    r.flag("rides_pot_bar", p.ridesPotBar);
    r.text("text", p.text);
    std::string source;
    r.text("text_source", source);
    if (!source.empty()) p.textSource = source;
    r.text("font_family", p.fontFamily);
    r.text("color", p.color);
    r.number("letter_spacing", p.letterSpacing);
    r.flag("gold_plate", p.goldPlate);
    r.number("opacity", p.opacity);
    r.coded("entrance", p.entrance);
    r.coded("loop_effect", p.loopEffect);
    r.coded("plate", p.plate);
    r.coded("plate_shape", p.plateShape);
    r.text("plate_color", p.plateColor);
    r.text("plate_accent", p.plateAccent);
    if (auto it = o.find("rotation_files"); it != o.end() && !it->is_null()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto& f : *it) {
            if (!f.is_string()) return std::nullopt;
            p.rotationFiles.push_back(f.get<std::string>());
        }
    }
    r.number("rotate_secs", p.rotateSecs);
    r.number("ticker_speed", p.tickerSpeed);
    r.number("ticker_width", p.tickerWidth);
    r.text("ticker_bg", p.tickerBg);
    r.text("plate_color2", p.plateColor2);
    r.text("plate_stroke", p.plateStroke);
    r.number("plate_stroke_width", p.plateStrokeWidth);
    r.text("glow_color", p.glowColor);
    r.number("glow_radius", p.glowRadius);
    r.number("plate_split_angle", p.plateSplitAngle);
    r.number("plate_split_hard", p.plateSplitHard);
    r.number("plate_scan", p.plateScan);
    r.number("plate_bevel", p.plateBevel);
    r.number("plate_gloss", p.plateGloss);
    r.number("plate_arc", p.plateArc);
    r.number("shape_w", p.shapeW);
    r.number("shape_h", p.shapeH);
    r.flag("ticker_pot_bar", p.tickerPotBar);
    r.text("ticker_label", p.tickerLabel);
    r.text("ticker_sub", p.tickerSub);
    if (!r.ok) return std::nullopt;
    return p;
}

JsonValue BrandPlacement::asDictionary() const {
    json screenList = json::array();
    for (auto screen : screens) screenList.push_back(std::string(brandStudioScreenText(screen)));
    json o = {{"id", id}, {"file", file}, {"vertical", vertical}, {"screens", screenList}, {"cued_off", cuedOff},
              {"kind", std::string(kind.code())}, {"center_x", centerX}, {"center_y", centerY}, {"scale", scale},
              {"rides_pot_bar", ridesPotBar}, {"text", text}, {"font_family", fontFamily}, {"color", color},
              {"letter_spacing", letterSpacing}, {"gold_plate", goldPlate}, {"opacity", opacity},
              {"entrance", std::string(entrance.code())}, {"loop_effect", std::string(loopEffect.code())},
              {"plate", std::string(plate.code())}, {"plate_shape", std::string(plateShape.code())},
              {"plate_color", plateColor}, {"plate_accent", plateAccent}, {"rotation_files", rotationFiles},
              {"rotate_secs", rotateSecs}, {"ticker_speed", tickerSpeed}, {"ticker_width", tickerWidth},
              {"ticker_bg", tickerBg}, {"plate_color2", plateColor2}, {"plate_stroke", plateStroke},
              {"plate_stroke_width", plateStrokeWidth}, {"glow_color", glowColor}, {"glow_radius", glowRadius},
              {"plate_split_angle", plateSplitAngle}, {"plate_split_hard", plateSplitHard},
              {"plate_scan", plateScan}, {"plate_bevel", plateBevel}, {"plate_gloss", plateGloss},
              {"plate_arc", plateArc}, {"shape_w", shapeW}, {"shape_h", shapeH}, {"ticker_pot_bar", tickerPotBar},
              {"ticker_label", tickerLabel}, {"ticker_sub", tickerSub}};
    if (textSource) o["text_source"] = *textSource;
    return JsonValue(std::move(o));
}

BrandPlacementRender BrandPlacement::makeRender(const LiveText& liveText) const {
    BrandPlacementRender r;
    const bool isImage = kind == BrandItemKind::image;
    const bool isTicker = kind == BrandItemKind::ticker;
    const bool textOrShape = kind == BrandItemKind::text || kind == BrandItemKind::shape;
    const float alpha = clampTo(opacity, 0.05, 1.0);
    r.file = file;
    r.vertical = vertical;
    r.centerX = static_cast<float>(centerX);
    r.centerY = static_cast<float>(centerY);
    r.scale = static_cast<float>(scale);
    r.id = id;
    r.kind = kind;
    r.ridesPotBar = ridesPotBar;
    for (auto screen : screens) r.screensMask |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(screen));
    r.text = text;
    if (textSource && liveText) {
        if (auto live = liveText(*textSource)) r.text = *live;
    }
    r.fontFamily = fontFamily;
    r.color = packColor(color, alpha);
    r.letterSpacing = static_cast<float>(letterSpacing);
    r.goldPlate = goldPlate;
    r.opacity = alpha;
    r.entrance = entrance;
    r.loopEffect = isImage ? BrandLoopEffect(BrandLoopEffect::none) : loopEffect;
    r.plate = (isImage || isTicker) ? BrandTextPlate(BrandTextPlate::none) : plate;
    r.plateShape = plateShape;
    r.plateColor = plateColor.empty() ? 0 : packColor(plateColor, alpha);
    r.plateAccent = plateAccent.empty() ? 0 : packColor(plateAccent, alpha);
    r.rotationFiles = rotationFiles;
    r.rotateSecs = atLeast(rotateSecs, 2);
    r.tickerSpeed = clampTo(tickerSpeed, 20, 400);
    r.tickerWidth = clampTo(tickerWidth, 0.15, 1);
    r.tickerBg = tickerBg.empty() ? 0 : packColor(tickerBg, alpha);
    if (textOrShape) {
        r.plateColor2 = plateColor2.empty() ? 0 : packColor(plateColor2, alpha);
        r.plateStroke = plateStroke.empty() ? 0 : packColor(plateStroke, alpha);
    }
    r.plateStrokeWidth = atLeast(plateStrokeWidth, 0);
    r.glowColor = glowColor.empty() ? 0 : packColor(glowColor, alpha);
    r.glowRadius = atLeast(glowRadius, 0);
    r.plateSplitAngle = static_cast<float>(plateSplitAngle);
    r.plateSplitHard = clampTo(plateSplitHard, 0, 1);
    r.plateScan = clampTo(plateScan, 0, 1);
    r.plateBevel = clampTo(plateBevel, 0, 1);
    r.plateGloss = clampTo(plateGloss, 0, 1);
    r.plateArc = static_cast<float>(plateArc);
    r.shapeW = atLeast(shapeW, 4);
    r.shapeH = atLeast(shapeH, 4);
    r.tickerPotBar = tickerPotBar;
    r.tickerLabel = tickerLabel;
    r.tickerSub = tickerSub;
    return r;
}

std::optional<BrandLook> BrandLook::fromDictionary(const JsonValue& value) {
    const json& o = value.json();
    if (!o.is_object()) return std::nullopt;
    BrandLook look;
    Reader r{o};
    r.text("id", look.id);
    if (!isUuidText(look.id)) return std::nullopt;
    r.text("name", look.name);
    std::string suite;
    r.text("suite", suite);
    if (!suite.empty()) {
        auto parsed = brandSuiteFromText(suite);
        if (!parsed) return std::nullopt;
        look.suite = *parsed;
    }
    r.flag("seeded_event_name", look.seededEventName);
    if (!r.ok) return std::nullopt;
    if (auto it = o.find("placements"); it != o.end() && it->is_array()) {
        for (const auto& element : *it) {
            if (auto placement = BrandPlacement::fromDictionary(JsonValue(element))) look.placements.push_back(*placement);
        }
    }
    return look;
}

JsonValue BrandLook::asDictionary() const {
    json list = json::array();
    for (const auto& p : placements) list.push_back(p.asDictionary().json());
    return JsonValue(json{{"id", id}, {"name", name}, {"suite", std::string(brandSuiteText(suite))},
                          {"placements", std::move(list)}, {"seeded_event_name", seededEventName}});
}
