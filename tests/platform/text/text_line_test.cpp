#include <thread>

#include "platform/image/png_encode.h"
#include "platform/text/font_library.h"
#include "platform/text/font_table.h"
#include "platform/text/text_line.h"
#include "tests/platform/text/test_artifacts.h"

using namespace platform::text;
using platform::image::BgraImage;
using platform::image::BgraView;

namespace {

Font fontOf(const char* name, double size) {
    auto face = resolveFace(name);
    EXPECT_TRUE(face.has_value()) << name;
    return Font{*face, size};
}

BgraImage blank(int width, int height) {
    return BgraImage{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0)};
}

struct Box {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
};
Box alphaBox(const BgraImage& image, int threshold = 0) {
    Box box;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.row(y)[x * 4 + 3] > threshold) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

double advanceOf(const Font& font, const char* text, LineOptions options = {}) {
    auto metrics = measureLine(font, text, options);
    EXPECT_TRUE(metrics.ok()) << (metrics.ok() ? "" : metrics.error());
    return metrics.ok() ? metrics->advance : -1;
}

}  // namespace

TEST(TextLine, KerningCanBeTurnedOff) {
    for (const char* name : {"Inter-Bold", "Outfit-Black"}) {
        SCOPED_TRACE(name);
        const Font font = fontOf(name, 100);
        const double kerned = advanceOf(font, "AV");
        const double plain = advanceOf(font, "AV", {.kerning = false, .tracking = 0});
        EXPECT_LT(kerned, plain - 1);
        // A pair without kerning measures the same either way.
        EXPECT_DOUBLE_EQ(advanceOf(font, "HH"), advanceOf(font, "HH", {.kerning = false, .tracking = 0}));
    }
}

TEST(TextLine, TrackingAddsExactlyItsAmountPerCharacter) {
    const Font font = fontOf("Inter-Black", 64);
    struct Case {
        const char* text;
        int characters;
        double tracking;
    };
    for (const Case& c : {Case{"HELLO", 5, 3.25}, Case{"POT 12,450", 10, 7.5}, Case{"office", 6, 2},
                          Case{"AV", 2, -1.5}, Case{"Zoë", 3, 4}}) {
        SCOPED_TRACE(c.text);
        auto plain = measureLine(font, c.text, {.kerning = true, .tracking = 0});
        auto tracked = measureLine(font, c.text, {.kerning = true, .tracking = c.tracking});
        ASSERT_TRUE(plain.ok() && tracked.ok());
        EXPECT_EQ(tracked->clusterCount, c.characters);
        EXPECT_DOUBLE_EQ(tracked->advance - plain->advance, c.characters * c.tracking);
    }
    EXPECT_DOUBLE_EQ(advanceOf(font, "", {.kerning = true, .tracking = 5}), 0);
}

TEST(TextLine, MetricsScaleWithTheSize) {
    const auto small = measureLine(fontOf("Outfit-Bold", 40), "NEEDS THE RIVER");
    const auto large = measureLine(fontOf("Outfit-Bold", 80), "NEEDS THE RIVER");
    ASSERT_TRUE(small.ok() && large.ok());
    EXPECT_NEAR(large->advance, 2 * small->advance, 1e-2);
    EXPECT_NEAR(large->ascent, 2 * small->ascent, 1e-2);
    EXPECT_GT(small->ascent, 20);
    EXPECT_GT(small->descent, 0);
    EXPECT_GE(small->lineHeight, small->ascent + small->descent);
    // Capitals sit on the baseline: ink ends at y = 0 and rises no higher than the ascent.
    EXPECT_NEAR(small->inkBounds.y + small->inkBounds.height, 0, 0.5);
    EXPECT_GT(-small->inkBounds.y, 20);
    EXPECT_LT(-small->inkBounds.y, small->ascent);

    const auto empty = measureLine(fontOf("Outfit-Bold", 40), "");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->advance, 0);
    EXPECT_TRUE(empty->inkBounds.empty());
    EXPECT_NEAR(empty->ascent, small->ascent, 1e-9);
}

TEST(TextLine, DrawsWhereTheMetricsSay) {
    const Font font = fontOf("Inter-Black", 60);
    auto line = TextLine::shape(font, "H");
    ASSERT_TRUE(line.ok()) << line.error();
    BgraImage image = blank(160, 120);
    ASSERT_TRUE(line->draw(BgraView::of(image), 30, 90, {.color = {1, 1, 1, 1}, .glyphGradient = {}}).ok());
    const GlyphBounds ink = line->metrics().inkBounds;
    const Box box = alphaBox(image, 127);
    EXPECT_NEAR(box.left, 30 + ink.x, 1.0);
    EXPECT_NEAR(box.top, 90 + ink.y, 1.0);
    EXPECT_NEAR(box.right + 1, 30 + ink.x + ink.width, 1.0);
    EXPECT_NEAR(box.bottom + 1, 90, 1.0);
    // White text premultiplied: colour bytes never exceed alpha.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) ASSERT_LE(image.pixels[i], image.pixels[i + 3]);
}

TEST(TextLine, ShadowIsOffsetAndBlurredUnderTheText) {
    const Font font = fontOf("Inter-Black", 48);
    auto line = TextLine::shape(font, "I");
    ASSERT_TRUE(line.ok());
    const TextPaint white{.color = {1, 1, 1, 1}, .glyphGradient = {}};

    BgraImage plain = blank(120, 100);
    ASSERT_TRUE(line->draw(BgraView::of(plain), 20, 70, white).ok());
    BgraImage hard = blank(120, 100);
    ASSERT_TRUE(line->draw(BgraView::of(hard), 20, 70, white, TextShadow{12, 6, 0, {0, 0, 0, 1}}).ok());
    BgraImage soft = blank(120, 100);
    ASSERT_TRUE(line->draw(BgraView::of(soft), 20, 70, white, TextShadow{12, 6, 8, {0, 0, 0, 1}}).ok());

    const Box text = alphaBox(plain, 127), shadow = alphaBox(hard, 127);
    EXPECT_NEAR(shadow.right, text.right + 12, 1);
    EXPECT_NEAR(shadow.bottom, text.bottom + 6, 1);
    // The shadow is black (colour 0 where only shadow lies); the text stays white on top.
    const int sx = text.right + 8, sy = (text.top + text.bottom) / 2 + 6;
    EXPECT_EQ(hard.row(sy)[sx * 4 + 3], 255);
    EXPECT_EQ(hard.row(sy)[sx * 4 + 2], 0);
    const int tx = (text.left + text.right) / 2, ty = (text.top + text.bottom) / 2;
    EXPECT_EQ(hard.row(ty)[tx * 4 + 2], 255);
    // Blurred: alpha reaches beyond the hard shadow, and its inside softens.
    const Box spread = alphaBox(soft, 0);
    EXPECT_GT(spread.right, shadow.right + 3);
    EXPECT_LT(soft.row(sy)[(shadow.right + 1) * 4 + 3] , 255);
    EXPECT_GT(soft.row(sy)[(shadow.right + 2) * 4 + 3], 0);

    // A transparent shadow colour draws no shadow at all.
    BgraImage none = blank(120, 100);
    ASSERT_TRUE(line->draw(BgraView::of(none), 20, 70, white, TextShadow{12, 6, 8, {0, 0, 0, 0}}).ok());
    EXPECT_EQ(none.pixels, plain.pixels);
}

TEST(TextLine, GradientRunsFromEachGlyphsTopToItsBottom) {
    const Font font = fontOf("Inter-Black", 80);
    auto line = TextLine::shape(font, "II");
    ASSERT_TRUE(line.ok());
    BgraImage image = blank(160, 110);
    const TextPaint gold{.color = {}, .glyphGradient = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}};
    ASSERT_TRUE(line->draw(BgraView::of(image), 10, 90, gold).ok());
    const Box box = alphaBox(image, 250);
    const std::uint8_t* top = image.row(box.top + 2) + (box.left + 3) * 4;
    const std::uint8_t* bottom = image.row(box.bottom - 2) + (box.left + 3) * 4;
    EXPECT_GT(top[2], 200);     // red at the top
    EXPECT_LT(top[0], 40);
    EXPECT_GT(bottom[0], 200);  // blue at the bottom
    EXPECT_LT(bottom[2], 40);
}

TEST(TextLine, MissingCharactersDrawNothingAndBadInputIsRefused) {
    const Font spartan = fontOf("Outfit-Black", 40);
    auto line = TextLine::shape(spartan, "中");
    ASSERT_TRUE(line.ok()) << line.error();
    EXPECT_TRUE(line->metrics().inkBounds.empty());
    BgraImage image = blank(80, 60);
    ASSERT_TRUE(line->draw(BgraView::of(image), 10, 45, {}).ok());
    EXPECT_EQ(alphaBox(image).right, -1);

    EXPECT_TRUE(measureLine(spartan, "AB\xff" "C").ok());  // invalid UTF-8 is repaired
    EXPECT_FALSE(measureLine(Font{spartan.face, 0}, "A").ok());
    EXPECT_FALSE(measureLine(Font{spartan.face, std::nan("")}, "A").ok());
    BgraView bad{image.pixels.data(), 80, 60, 10};
    EXPECT_FALSE(TextLine::shape(spartan, "A")->draw(bad, 0, 0, {}).ok());
}

TEST(TextLine, ThreadsShapeAndDrawAtTheSameTime) {
    const Font font = fontOf("Outfit-Black", 36);
    const char* texts[] = {"ALL IN", "POT 12,450", "NEEDS THE RIVER", "FOLD", "Zoë 42%", "AV"};
    std::vector<double> expected;
    for (const char* text : texts) expected.push_back(advanceOf(font, text));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 25; ++round)
                for (std::size_t i = 0; i < std::size(texts); ++i) {
                    auto line = TextLine::shape(font, texts[i]);
                    BgraImage image = blank(400, 60);
                    if (!line.ok() || line->metrics().advance != expected[i] ||
                        !line->draw(BgraView::of(image), 4, 45, {}, TextShadow{0, 2, 4, {0, 0, 0, 0.6}}).ok())
                        ++mismatches;
                }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(TextLine, WritesSamplesForAPersonToLookAt) {
    struct Sample {
        const char* file;
        const char* face;
        const char* text;
        double tracking;
        std::optional<TextShadow> shadow;
        TextPaint paint;
    };
    const TextPaint white{.color = {1, 1, 1, 1}, .glyphGradient = {}};
    const TextPaint goldPlate{.color = {}, .glyphGradient = {{0.0, {1.0, 0.902, 0.6, 1}},
                                                            {0.4, {0.831, 0.686, 0.216, 1}},
                                                            {0.6, {0.667, 0.525, 0.125, 1}},
                                                            {1.0, {1.0, 0.875, 0.451, 1}}}};
    const Sample samples[] = {
        {"text-house-shadow.png", "Outfit-Black", "NEEDS THE RIVER", 4, TextShadow{0, 3, 5, {0, 0, 0, 0.55}}, white},
        {"text-gold-plate.png", "Outfit-Black", "ALL IN  $12,450", 2, TextShadow{0, 0, 12, {1, 0.75, 0.19, 0.9}},
         goldPlate},
        {"text-inter-kerned.png", "Inter-Black", "AVATAR WAVE 42%", 0, std::nullopt, white},
        {"text-georgia-stand-in.png", "Georgia-Bold", "Georgia stand-in 1,250", 0, std::nullopt, white},
        {"text-impact-stand-in.png", "Impact", "IMPACT STAND-IN 88", 1, std::nullopt, white},
        {"text-menlo-stand-in.png", "Menlo-Bold", "Menlo 0123 {x}", 0, std::nullopt, white},
    };
    for (const Sample& s : samples) {
        auto line = TextLine::shape(fontOf(s.face, 64), s.text, {.kerning = true, .tracking = s.tracking});
        ASSERT_TRUE(line.ok());
        const auto& m = line->metrics();
        const int pad = 40;
        BgraImage image = blank(static_cast<int>(m.advance) + 2 * pad, static_cast<int>(m.lineHeight) + 2 * pad);
        // A dark ground so white text and shadows both show.
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = 60;
            image.pixels[i + 1] = 40;
            image.pixels[i + 2] = 30;
            image.pixels[i + 3] = 255;
        }
        ASSERT_TRUE(line->draw(BgraView::of(image), pad, pad + m.ascent, s.paint, s.shadow).ok());
        const auto written = platform::image::writePngFile(testArtifactsDir() / s.file, image);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error());
    }
}
