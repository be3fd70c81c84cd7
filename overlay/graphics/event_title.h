#pragma once
// The tournament title's data: the nine slab looks, their lookup by key, the
// tag line (buy-in and tournament type), the recolouring of a look by the
// skin, packed colour conversion and the room the title takes on screen.
// The renderer's title-plate pass draws the slab from these values.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct RenderState;

namespace EventTitle {

enum class TagMode { strip, block, none };

struct Style {
    std::string key;
    std::string note;
    float slabH = 0, tagH = 0;
    std::uint32_t fillA = 0, fillB = 0, stroke = 0;
    float strokeW = 0;
    std::uint32_t glow = 0;
    float glowR = 0;
    float bevel = 0, gloss = 0, scan = 0;
    float arc = 0, corner = 0, taper = 0, shear = 0;
    float shapeKind = 0, tipFrac = 0, chamferFrac = 0;
    float splitAngle = 0, splitHard = 0;
    std::uint32_t rail = 0;
    float railH = 0;
    TagMode tag = TagMode::strip;
    std::uint32_t tagFillA = 0, tagFillB = 0, tagStroke = 0;
    std::uint32_t nameColor = 0;
    bool nameGold = false;
    std::uint32_t tagColor = 0;
    double nameSize = 0, tagSize = 0, nameTrack = 0, tagTrack = 0;
    bool sweep = false;

    // A copy with every colour field that the map holds as a key replaced.
    Style recolored(const std::map<std::uint32_t, std::uint32_t>& map) const;
    friend bool operator==(const Style&, const Style&) = default;
};

// The nine built-in looks, in catalogue order.
const std::vector<Style>& catalogue();
// The look whose key matches exactly (case-sensitive); "moulded" otherwise.
const Style& style(const std::string& key);

// The tag line under or beside the name, none for a freezeout without buy-in.
std::optional<std::string> tagText(const RenderState& state);

struct Footprint {
    float left = 0, right = 0, bottom = 0;
};
// The canvas points the title covers; none when no title is shown.
std::optional<Footprint> footprint(const RenderState& state, bool vertical);

// Straight (not premultiplied) RGBA of a packed 0xAARRGGBB word.
std::array<float, 4> rgba(std::uint32_t color);

// The title is on: tournament and title switched on and a name that is not blank.
bool titleShown(const RenderState& state);

}  // namespace EventTitle
