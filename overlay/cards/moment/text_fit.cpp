#include "overlay/cards/moment/text_fit.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "overlay/moments/overlay_language.h"

namespace TextFit {
namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr std::size_t kMemoLimit = 256;

struct Memo {
    std::mutex lock;  // guards fits
    std::unordered_map<std::string, NameFit> fits;
};
Memo& memo() {
    static Memo m;
    return m;
}

float width(const std::string& text, float size, float spacing) {
    return measureTextWidthCached(text, std::nullopt, size, spacing);
}

std::string trimmed(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
    return std::string(t.substr(b, e - b));
}

std::vector<std::string> splitAt(const std::string& text, std::string_view mark) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(mark, from)) != std::string::npos; from = at + mark.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

std::string replaceAll(std::string text, std::string_view mark, const std::string& with) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += with.size())
        text.replace(at, mark.size(), with);
    return text;
}

}  // namespace

std::string upperCased(const std::string& text) {
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        std::string u = text;
        std::transform(u.begin(), u.end(), u.begin(),
                       [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
        return u;
    }
    // Case-map character by character so that no language's special rule applies.
    std::string out;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        char* up = g_utf8_strup(p, g_utf8_next_char(p) - p);
        out += up;
        g_free(up);
    }
    return out;
}

// Whether c joins the character before it rather than starting one: marks
// (accents, variation selectors, enclosing marks), emoji skin tones and tags,
// anything after a zero-width joiner, the second of a flag's two regional
// indicators, and LF after CR.
static bool extendsCharacter(gunichar c, gunichar previous, int regionalRun) {
    if (previous == 0x200D) return true;
    if (c == 0x200D || g_unichar_ismark(c)) return true;
    if (c >= 0x1F3FB && c <= 0x1F3FF) return true;
    if (c >= 0xE0020 && c <= 0xE007F) return true;
    if (c >= 0x1F1E6 && c <= 0x1F1FF) return regionalRun % 2 == 1;
    return previous == '\r' && c == '\n';
}

std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        for (std::size_t i = 0; i <= text.size(); ++i) starts.push_back(i);
        return starts;
    }
    gunichar previous = 0;
    int regionalRun = 0;  // regional indicators in a row before c
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (starts.empty() || !extendsCharacter(c, previous, regionalRun)) starts.push_back(std::size_t(p - text.data()));
        regionalRun = (c >= 0x1F1E6 && c <= 0x1F1FF) ? regionalRun + 1 : 0;
        previous = c;
    }
    starts.push_back(text.size());
    return starts;
}

NameFit fit(const std::string& text, const std::string& prefix, const std::string& suffix, float size,
            float letterSpacing, float maxWidth, float minScale) {
    const std::string key = shortestFloatText(size) + "|" + shortestFloatText(letterSpacing) + "|" +
                            shortestFloatText(maxWidth) + "|" + shortestFloatText(minScale) + "|" + prefix + "|" +
                            suffix + "|" + text;
    auto& m = memo();
    {
        std::lock_guard guard(m.lock);
        if (auto hit = m.fits.find(key); hit != m.fits.end()) return hit->second;
    }
    NameFit result{text, 1};
    const float w = width(prefix + text + suffix, size, letterSpacing);
    if (maxWidth <= 0 || w <= maxWidth) {
        result = {text, 1};
    } else if (maxWidth / w >= minScale) {
        result = {text, maxWidth / w};
    } else {
        const auto starts = characterStarts(text);
        std::size_t count = starts.size() - 1;  // characters kept
        bool found = false;
        while (count >= 2) {
            --count;
            const std::string candidate = trimmed(std::string_view(text).substr(0, starts[count])) + kEllipsis;
            const float cw = width(prefix + candidate + suffix, size, letterSpacing);
            if (cw * minScale <= maxWidth) {
                result = {candidate, cw > 0 ? std::min(maxWidth / cw, 1.0f) : 1.0f};
                found = true;
                break;
            }
        }
        if (!found) result = {text.substr(0, starts[count]) + kEllipsis, minScale};
    }
    std::lock_guard guard(m.lock);
    if (m.fits.size() > kMemoLimit) m.fits.clear();
    m.fits[key] = result;
    return result;
}

std::size_t memoCount() {
    std::lock_guard guard(memo().lock);
    return memo().fits.size();
}

NameFit nowCaption(double equityPercent) {
    const long long n = std::llround(equityPercent);  // halves away from zero
    const std::string caption = replaceAll(localizeOverlayText("NOW %@"), "%@", std::to_string(n) + "%");
    const float room = 2 * (846 - 16 - (width("+", 124, 0) + 466) - (2 * 1.02f * width("0", 124, 0) + 4.96f) -
                            width("%", 62, 0));
    return fit(caption, "", "", 26, 3, room, 0);
}

NameFit needsName(const std::string& name) {
    std::vector<std::string> widest;
    float widestWidth = -1;
    for (const char* key : {"%@ NEEDS", "%@ HITS", "%@ SPLITS", "%@ MISSES"}) {
        auto parts = splitAt(localizeOverlayText(key), "%@");
        std::string joined;
        for (const auto& p : parts) joined += p;
        const float w = width(joined, 30, 5);
        if (w > widestWidth) widestWidth = w, widest = std::move(parts);  // ties keep the earlier one
    }
    const std::string prefix = widest.empty() ? std::string() : widest.front();
    std::string suffix;
    for (std::size_t i = 1; i < widest.size(); ++i) suffix += widest[i];
    return fit(upperCased(name), prefix, suffix, 30, 5, 569, 0.72f);
}

NameFit aheadTitle() { return fit(localizeOverlayText("WHO'S AHEAD"), "", "", 30, 6, 524, 0.72f); }

NameFit aheadName(const std::string& name, float k) {
    const float room = (536 - 162 * k) - (3 * 1.02f * width("0", 70 * k, 0) + 0.04f * 70 * k + width("%", 35 * k, 0));
    return fit(upperCased(name), "", "", 40 * k, 1, room, 0.72f);
}

}  // namespace TextFit
