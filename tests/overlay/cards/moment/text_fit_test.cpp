#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "overlay/cards/moment/moment_easing.h"
#include "overlay/cards/moment/text_fit.h"
#include "overlay/moments/overlay_language.h"

namespace {

float width(const std::string& text, float size, float spacing) {
    return measureTextWidthCached(text, std::nullopt, size, spacing);
}

struct LanguageScope {
    LanguageScope(const char* code, std::map<std::string, std::string> table) {
        OverlayLanguage::setTable(code, std::move(table));
        OverlayLanguage::setCurrent(code);
    }
    ~LanguageScope() { OverlayLanguage::setCurrent("en"); }
};

TEST(MomentTextFit, ShrinksThenShortens) {
    const float w = width("ADA LOVELACE", 30, 5);
    ASSERT_GT(w, 0);
    // Fits, or no limit at all: unchanged at scale 1.
    for (float limit : {w, w + 50, 0.0f, -10.0f}) {
        const auto fit = TextFit::fit("ADA LOVELACE", "", "", 30, 5, limit, 0.72f);
        EXPECT_EQ(fit.text, "ADA LOVELACE") << limit;
        EXPECT_FLOAT_EQ(fit.scale, 1) << limit;
    }
    // 10 % too wide: shrunk, not cut.
    const auto shrunk = TextFit::fit("ADA LOVELACE", "", "", 30, 5, w / 1.1f, 0.72f);
    EXPECT_EQ(shrunk.text, "ADA LOVELACE");
    EXPECT_NEAR(shrunk.scale, 1 / 1.1f, 1e-4);
    // Far too wide: cut one character at a time, and the scale lets the cut text fit.
    const auto cut = TextFit::fit("ADA LOVELACE", "", "", 30, 5, w * 0.5f, 0.72f);
    EXPECT_LT(cut.text.size(), std::string("ADA LOVELACE").size());
    EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\u2026");
    EXPECT_LE(width(cut.text, 30, 5) * cut.scale, w * 0.5f + 0.01f);
    EXPECT_GE(cut.scale, 0.72f);
}

TEST(MomentTextFit, TrimsTheBlankBeforeTheEllipsis) {
    // Room for "AB…" at the minimum scale but not for "AB C…": the cut leaving "AB " ends as "AB…".
    const float limit = width("AB\u2026", 30, 5) * 0.72f + 0.01f;
    ASSERT_GT(width("AB C\u2026", 30, 5) * 0.72f, limit);
    EXPECT_EQ(TextFit::fit("AB CDEFGHIJ", "", "", 30, 5, limit, 0.72f).text, "AB\u2026");
}

TEST(MomentTextFit, LastResortIsOneCharacterAtTheMinimumScale) {
    auto one = TextFit::fit("W", "", "", 30, 5, 1, 0.72f);
    EXPECT_EQ(one.text, "W\u2026");
    EXPECT_FLOAT_EQ(one.scale, 0.72f);
    // An empty text that cannot fit beside its prefix is the ellipsis alone.
    auto empty = TextFit::fit("", "WWWW", "", 30, 5, 1, 0.72f);
    EXPECT_EQ(empty.text, "\u2026");
    EXPECT_FLOAT_EQ(empty.scale, 0.72f);
    // A character made of several code points is never cut in two.
    auto accented = TextFit::fit("E\u0301E\u0301E\u0301E\u0301E\u0301", "", "", 30, 5, 1, 0.72f);
    EXPECT_EQ(accented.text, "E\u0301\u2026");
}

TEST(MomentTextFit, PrefixAndSuffixCountButAreNotReturned) {
    const float nameWidth = width("ADA", 30, 5);
    const float withBoth = width("<<ADA>>", 30, 5);
    const auto fit = TextFit::fit("ADA", "<<", ">>", 30, 5, (nameWidth + withBoth) / 2, 0.5f);
    EXPECT_EQ(fit.text, "ADA");
    EXPECT_NEAR(fit.scale, (nameWidth + withBoth) / 2 / withBoth, 1e-4);
}

TEST(MomentTextFit, MemoAnswersRepeatsAndEmptiesPastItsBound) {
    const auto first = TextFit::fit("MEMO CHECK", "", "", 33, 1, 90, 0.72f);
    EXPECT_EQ(TextFit::fit("MEMO CHECK", "", "", 33, 1, 90, 0.72f), first);
    int i = 0;
    while (TextFit::memoCount() < 257) TextFit::fit("FILL " + std::to_string(i++), "", "", 20, 0, 500, 0.72f);
    EXPECT_EQ(TextFit::memoCount(), 257u);
    TextFit::fit("ONE MORE", "", "", 20, 0, 500, 0.72f);
    EXPECT_EQ(TextFit::memoCount(), 1u);
}

TEST(MomentTextFit, NowCaptionRoundsHalvesAwayAndNeverCuts) {
    const struct {
        double percent;
        const char* text;
    } cases[] = {{41.5, "NOW 42%"}, {99.5, "NOW 100%"}, {-0.5, "NOW -1%"}, {41.4, "NOW 41%"}, {0, "NOW 0%"}};
    for (const auto& c : cases) {
        const auto fit = TextFit::nowCaption(c.percent);
        EXPECT_EQ(fit.text, c.text) << c.percent;
        EXPECT_GT(fit.scale, 0);
        EXPECT_LE(fit.scale, 1);
    }
}

TEST(MomentTextFit, NeedsNameIsTheUpperCasedNameSizedAgainstTheWidestWording) {
    const auto fit = TextFit::needsName("ada");
    EXPECT_EQ(fit.text, "ADA");
    EXPECT_FLOAT_EQ(fit.scale, 1);
    // The widest English wording is "%@ MISSES": a name that fits alone but not
    // beside " MISSES" is shrunk so that the two fit 569 together.
    std::string name = "W";
    while (width(name + " MISSES", 30, 5) <= 569) name += "W";
    ASSERT_LE(width(name, 30, 5), 569);
    const auto wide = TextFit::needsName(name);
    EXPECT_EQ(wide.text, name);
    EXPECT_NEAR(wide.scale, 569 / width(name + " MISSES", 30, 5), 1e-4);
    EXPECT_EQ(TextFit::needsName(name), wide);
    {
        // A wording with the name in the middle: both sides count against the width.
        LanguageScope xx("xx", {{"%@ NEEDS", "ES FEHLT %@ NOCH"}});
        const auto middle = TextFit::needsName("ada");
        EXPECT_EQ(middle.text, "ADA");
        EXPECT_EQ(middle, TextFit::fit("ADA", "ES FEHLT ", " NOCH", 30, 5, 569, 0.72f));
    }
}

TEST(MomentTextFit, AheadTitleAndRowNames) {
    EXPECT_EQ(TextFit::aheadTitle().text, "WHO'S AHEAD");
    {
        LanguageScope xx("xy", {{"WHO'S AHEAD", "QUI MÈNE"}});
        EXPECT_EQ(TextFit::aheadTitle().text, "QUI MÈNE");
    }
    const auto row = TextFit::aheadName("grace", 1);
    EXPECT_EQ(row.text, "GRACE");
    const auto small = TextFit::aheadName("a very long player name indeed for this little row", 0.6f);
    EXPECT_NE(small.text.find("\u2026"), std::string::npos);
}

TEST(MomentTextFit, UpperCasingAndCharacters) {
    EXPECT_EQ(TextFit::upperCased("müller"), "MÜLLER");
    EXPECT_EQ(TextFit::upperCased("straße"), "STRASSE");
    EXPECT_EQ(TextFit::upperCased("istanbul"), "ISTANBUL");  // never the Turkish dotted İ
    EXPECT_EQ(TextFit::characterStarts("e\u0301a"), (std::vector<std::size_t>{0, 3, 4}));
    EXPECT_EQ(TextFit::characterStarts(""), (std::vector<std::size_t>{0}));
}

TEST(MomentEasing, WindowedEaseInOut) {
    const struct {
        double now, start, duration;
        std::optional<float> value;
    } cases[] = {
        {10, 10, 2, std::nullopt}, {12, 10, 2, std::nullopt}, {11, 10, 2, 0.5f},  {10.5, 10, 2, 0.0625f},
        {11.5, 10, 2, 0.9375f},    {9, 10, 2, std::nullopt},  {10, 10, 0, std::nullopt}, {10, 10, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = easeInOutWindow(c.now, c.start, c.duration);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.now << " " << c.duration;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-6) << c.now;
        }
    }
}

TEST(MomentEasing, SharedCurves) {
    using namespace MomentCurves;
    EXPECT_EQ(expoOut(0), 0);
    EXPECT_EQ(expoOut(1), 1);
    EXPECT_NEAR(expoOut(0.5f), 1 - std::exp2(-5.0f), 1e-6);
    EXPECT_NEAR(backOut(0, 1.2f), 0, 1e-6);
    EXPECT_NEAR(backOut(2, 1.2f), 1, 1e-6);
    EXPECT_GT(backOut(0.8f, 1.8f), 1);  // overshoots before settling
    EXPECT_NEAR(smoothstep(0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(inOutCubic(0.25f), 0.0625f, 1e-6);
}

}  // namespace
