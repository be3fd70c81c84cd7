#include "overlay/graphics/event_title.h"

#include <algorithm>
#include <cctype>

#include "core/model/render_state.h"
#include "overlay/engine/format_amount.h"
#include "overlay/moments/overlay_language.h"

namespace EventTitle {

namespace {

std::string trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The shared values of every look; each entry below changes what it needs.
Style base(const char* key, const char* note) {
    Style s;
    s.key = key;
    s.note = note;
    s.slabH = 64;
    s.tagH = 30;
    s.fillA = 0xFF1B2740;
    s.fillB = 0xFF070C16;
    s.stroke = 0x66E8B84B;
    s.strokeW = 1.4f;
    s.shear = 24;
    s.tag = TagMode::strip;
    s.tagFillA = 0xFF0E1420;
    s.tagFillB = 0xFF05080E;
    s.nameColor = 0xFFFFFFFF;
    s.tagColor = 0xFFE8B84B;
    s.nameSize = 34;
    s.tagSize = 16;
    s.nameTrack = 5;
    s.tagTrack = 2.4;
    s.sweep = true;
    return s;
}

std::vector<Style> makeCatalogue() {
    std::vector<Style> all;
    {
        Style s = base("moulded", "gradient + bevel + gloss, gold hairline inside the edge");
        s.slabH = 62, s.bevel = 0.9f, s.gloss = 0.55f, s.corner = 3;
        all.push_back(s);
    }
    {
        Style s = base("arced", "bowed score bar \u2014 gradient + gloss bend with it");
        s.slabH = 66, s.bevel = 0.75f, s.gloss = 0.7f, s.arc = 13, s.corner = 4, s.shear = 20;
        all.push_back(s);
    }
    {
        Style s = base("rail", "solid gold rail across the foot instead of a hairline");
        s.stroke = 0, s.strokeW = 0, s.bevel = 0.85f, s.gloss = 0.5f, s.corner = 2;
        s.rail = 0xFFE8B84B, s.railH = 5;
        all.push_back(s);
    }
    {
        Style s = base("wedge", "gold block + navy block, touching \u2014 one tier, tag read first");
        s.slabH = 76, s.tagH = 76, s.stroke = 0, s.strokeW = 0, s.bevel = 0.85f, s.gloss = 0.45f, s.corner = 2;
        s.shear = 28, s.tag = TagMode::block, s.tagFillA = 0xFFF0CE79, s.tagFillB = 0xFFB5891F;
        s.tagColor = 0xFF0B121F, s.tagSize = 15, s.tagTrack = 2.2;
        all.push_back(s);
    }
    {
        Style s = base("notch", "chamfered corners + scanline comb \u2014 a lit panel");
        s.fillA = 0xFF0E1420, s.fillB = 0xFF05080E, s.stroke = 0x99E8B84B, s.strokeW = 1.6f;
        s.bevel = 0.6f, s.gloss = 0.3f, s.scan = 0.22f, s.corner = 0, s.shear = 0, s.shapeKind = 2;
        s.chamferFrac = 0.34f;
        all.push_back(s);
    }
    {
        Style s = base("glass", "translucent slab + hard gloss, sold by the solid strip under it");
        s.fillA = 0xB32A3A5C, s.fillB = 0x8C0A1120, s.stroke = 0x59FFFFFF, s.strokeW = 1.2f;
        s.bevel = 0.5f, s.gloss = 0.95f, s.corner = 6, s.tagFillA = 0xFF1B2740, s.tagFillB = 0xFF070C16;
        all.push_back(s);
    }
    {
        Style s = base("neon", "gold tube + outer halo on near-black, gold sheen on the type");
        s.fillA = 0xFF080C14, s.fillB = 0xFF04060B, s.stroke = 0xFFE8B84B, s.strokeW = 2.2f;
        s.glow = 0xCCE8B84B, s.glowR = 16, s.bevel = 0.3f, s.gloss = 0.2f, s.corner = 4;
        s.tagFillA = 0xFF080C14, s.tagFillB = 0xFF04060B, s.nameColor = 0xFFE8B84B, s.nameGold = true;
        all.push_back(s);
    }
    {
        Style s = base("split", "two-tone diagonal seam across one slab");
        s.fillA = 0xFF223154, s.fillB = 0xFF080D18, s.bevel = 0.8f, s.gloss = 0.4f, s.corner = 3;
        s.splitAngle = 1.15f, s.splitHard = 0.85f;
        all.push_back(s);
    }
    {
        Style s = base("gold", "reversed out: dark name on a gold slab");
        s.slabH = 62, s.fillA = 0xFFF0CE79, s.fillB = 0xFFB5891F, s.stroke = 0x4D000000, s.strokeW = 1.2f;
        s.bevel = 0.95f, s.gloss = 0.6f, s.corner = 3, s.nameColor = 0xFF0B121F;
        all.push_back(s);
    }
    return all;
}

}  // namespace

const std::vector<Style>& catalogue() {
    static const std::vector<Style> all = makeCatalogue();
    return all;
}

const Style& style(const std::string& key) {
    const auto& all = catalogue();
    for (const auto& s : all)
        if (s.key == key) return s;
    return all.front();
}

Style Style::recolored(const std::map<std::uint32_t, std::uint32_t>& map) const {
    Style out = *this;
    for (std::uint32_t* field : {&out.fillA, &out.fillB, &out.stroke, &out.glow, &out.rail, &out.tagFillA,
                                 &out.tagFillB, &out.tagStroke, &out.nameColor, &out.tagColor})
        if (auto hit = map.find(*field); hit != map.end()) *field = hit->second;
    return out;
}

bool titleShown(const RenderState& state) {
    return state.tournamentEnabled && state.tournamentTitleEnabled && !trimmed(state.tournamentName).empty();
}

std::optional<std::string> tagText(const RenderState& state) {
    const std::string kind = lower(state.tournamentKind);
    std::optional<std::string> prefix;
    if (state.tournamentBuyIn > 0) prefix = state.currency + formatAmountCompact(state.tournamentBuyIn);
    std::string word;
    bool freezeout = false;
    if (kind == "mystery")
        word = "MYSTERY BOUNTY";
    else if (kind == "progressive")
        word = "PROGRESSIVE BOUNTY";
    else if (kind == "bounty" || state.tournamentBounty > 0)
        word = "BOUNTY";
    else if (state.tournamentFormat == "rebuy")
        word = "RE-BUY";
    else if (state.tournamentFormat == "reentry")
        word = "RE-ENTRY";
    else
        word = "FREEZEOUT", freezeout = true;
    word = localizeOverlayText(word);
    if (prefix) return *prefix + "  " + word;
    if (freezeout) return std::nullopt;
    return word;
}

std::optional<Footprint> footprint(const RenderState& state, bool vertical) {
    if (!titleShown(state)) return std::nullopt;
    const float centerX = vertical ? 540 : 960, baseHalfWidth = vertical ? 470 : 430;
    const float scale = vertical ? 1.28f : 1.0f, top = vertical ? 96 : 44;
    const Style& s = style(state.tournamentTitleStyle.empty() ? std::string("moulded") : state.tournamentTitleStyle);
    float bottom = top + s.slabH * scale;
    if (s.tag == TagMode::strip && tagText(state)) bottom += s.tagH * scale;
    bottom += s.glowR * scale;
    const float halfWidth = baseHalfWidth * (s.tag == TagMode::block ? 1.5f : 1.0f) + s.shear * scale;
    return Footprint{centerX - halfWidth, centerX + halfWidth, bottom};
}

std::array<float, 4> rgba(std::uint32_t color) {
    return {float((color >> 16) & 0xFF) / 255, float((color >> 8) & 0xFF) / 255, float(color & 0xFF) / 255,
            float((color >> 24) & 0xFF) / 255};
}

}  // namespace EventTitle
