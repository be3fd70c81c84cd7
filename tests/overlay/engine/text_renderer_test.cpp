#include "overlay/engine/text_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "overlay/engine/font_catalog.h"
#include "platform/text/text_line.h"
#include "tests/overlay/engine/overlay_test_support.h"

namespace {

using Key = TextRenderer::Key;

Key key(std::string text, double size = 24) {
    Key k;
    k.text = std::move(text);
    k.fontSize = size;
    k.color = 0xFFFFFFFF;
    k.bold = true;
    return k;
}

// Waits (without a time limit tied to speed) for background work to finish.
void drain(TextRenderer& renderer) {
    for (int i = 0; i < 6000 && renderer.hasPendingWork(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(renderer.hasPendingWork());
}

}  // namespace

TEST(TextRenderer, MeasuresAndDrawsWithAndWithoutKerning) {
    auto renderer = TextRenderer::create(overlay_test::device(), 2);
    const double s = renderer->renderScale();
    const auto font = OverlayFonts::fontFor("AVATAR", true, std::nullopt, 24 * s);
    ASSERT_TRUE(font);

    Key kerned = key("AVATAR");
    Key tracked = kerned;
    tracked.letterSpacing = 1.5;
    auto a = renderer->texture(kerned, true, false);
    auto b = renderer->texture(tracked, true, false);
    ASSERT_TRUE(a && b);

    auto measured = platform::text::measureLine(*font, "AVATAR");
    auto plain = platform::text::measureLine(*font, "AVATAR", {.kerning = false, .tracking = 1.5 * s});
    ASSERT_TRUE(measured.ok() && plain.ok());
    EXPECT_DOUBLE_EQ(a->width * s, std::ceil(measured->advance) + 2 * s);
    EXPECT_DOUBLE_EQ(b->width * s, std::ceil(plain->advance) + 2 * s);
    EXPECT_DOUBLE_EQ(a->height * s, std::ceil(measured->ascent + measured->descent) + 2 * s);
    EXPECT_NEAR(a->baselineOffsetFromTop, (s + measured->ascent) / s, 1e-9);
    // Six characters of 1.5 points each, plus the kerning the pairs lose.
    EXPECT_GT(b->width, a->width + 6 * 1.5 - 0.5);
    EXPECT_EQ(a->texture->mipmapLevelCount(), 1u);

    // Drawn: ink inside, one clear point of margin around it.
    for (auto* glyph : {&*a, &*b}) {
        auto image = overlay_test::readBack(*glyph->texture);
        EXPECT_EQ(overlay_test::maxAlpha(image, 0, 0), 0);
        EXPECT_EQ(overlay_test::maxAlpha(image, image.width - 1, image.width - 1), 0);
        EXPECT_GT(overlay_test::maxAlpha(image, 0, image.width - 1), 200);
    }
    overlay_test::writeArtifact("text-kerned.png", overlay_test::readBack(*a->texture));
    overlay_test::writeArtifact("text-tracked.png", overlay_test::readBack(*b->texture));
}

TEST(TextRenderer, ShadowRoomGradientsAndEmptyText) {
    auto renderer = TextRenderer::create(overlay_test::device(), 2);
    const double s = renderer->renderScale();

    auto empty = renderer->texture(key(""), true, false);
    ASSERT_TRUE(empty);
    EXPECT_DOUBLE_EQ(empty->width * s, 2 * s);
    EXPECT_EQ(overlay_test::maxAlpha(overlay_test::readBack(*empty->texture), 0, int(2 * s) - 1), 0);

    Key plain = key("Pot 1.2K", 30);
    Key invisible = plain;  // alpha byte 0: no shadow, no room
    invisible.shadowOffsetX = 4;
    invisible.shadowBlur = 3;
    invisible.shadowColor = 0x00000000;
    Key shadowed = plain;
    shadowed.shadowOffsetX = 2;
    shadowed.shadowOffsetY = 3;
    shadowed.shadowBlur = 2;
    shadowed.shadowColor = 0xCC000000;
    EXPECT_FLOAT_EQ(renderer->textShadowPaddingScale(invisible), 1.0f);
    EXPECT_DOUBLE_EQ(TextRenderer::textShadowPadding(shadowed, s), 3 * s + std::ceil(6 * s));
    auto p = renderer->texture(plain, true, false);
    auto i = renderer->texture(invisible, true, false);
    auto d = renderer->texture(shadowed, true, false);
    ASSERT_TRUE(p && i && d);
    EXPECT_DOUBLE_EQ(p->width, i->width);
    EXPECT_DOUBLE_EQ(d->width, p->width + 2 * TextRenderer::textShadowPadding(shadowed, s) / s);
    overlay_test::writeArtifact("text-shadow.png", overlay_test::readBack(*d->texture));

    // Blur −1 and 0 are different keys with identical pictures; so are
    // four-stop words that differ only in their ignored top byte.
    Key blurNegative = plain;
    blurNegative.shadowBlur = -1;
    auto n = renderer->texture(blurNegative, true, false);
    ASSERT_TRUE(n);
    EXPECT_EQ(renderer->cacheCount(), 5u);
    EXPECT_EQ(overlay_test::readBack(*n->texture).pixels, overlay_test::readBack(*p->texture).pixels);

    Key gold = plain;
    gold.gradient = TextRenderer::GlyphGradient::fourStop(0xFFD7A0, 0xFF7A1A, 0xB8480A, 0xFFA24D);
    Key goldTopBytes = plain;
    goldTopBytes.gradient = TextRenderer::GlyphGradient::fourStop(0x12FFD7A0, 0xFFFF7A1A, 0x01B8480A, 0x80FFA24D);
    auto g1 = renderer->texture(gold, true, false);
    auto g2 = renderer->texture(goldTopBytes, true, false);
    ASSERT_TRUE(g1 && g2);
    const auto picture = overlay_test::readBack(*g1->texture);
    EXPECT_EQ(picture.pixels, overlay_test::readBack(*g2->texture).pixels);
    EXPECT_NE(picture.pixels, overlay_test::readBack(*p->texture).pixels);
    Key plate = plain;
    plate.gradient = TextRenderer::GlyphGradient::goldPlate();
    auto g3 = renderer->texture(plate, true, false);
    ASSERT_TRUE(g3);
    overlay_test::writeArtifact("text-four-stop.png", picture);
    overlay_test::writeArtifact("text-gold-plate.png", overlay_test::readBack(*g3->texture));
}

TEST(TextRenderer, MissingFacesStayAbsentAndFallBack) {
    // Faces the platform does not have are not replaced by a look-alike.
    EXPECT_FALSE(BrandFontCatalog::font("Copperplate", true, 24));
    EXPECT_FALSE(BrandFontCatalog::font("FeltcastDrive-TitleBold", false, 24));
    EXPECT_FALSE(BrandFontCatalog::font("Feltcast Drive", true, 24));
    EXPECT_FALSE(BrandFontCatalog::font("outfit", true, 24));  // the match is exact
    for (const auto& family : BrandFontCatalog::available()) EXPECT_NE(family.display, "Copperplate");
    EXPECT_EQ(BrandFontCatalog::available().size(), 6u);

    auto face = [](const char* family, bool bold) {
        auto font = BrandFontCatalog::font(family, bold, 24);
        return font ? font->face.postScriptName() : std::string("<none>");
    };
    EXPECT_EQ(face("Georgia", true), "C059-Bold");
    EXPECT_EQ(face("Futura", true), "BebasNeueBold");  // Futura-CondensedExtraBold's stand-in
    EXPECT_EQ(face("Futura", false), "LeagueSpartan-Bold");

    // A glyph whose family is missing is drawn with the house face, as if none was asked.
    auto renderer = TextRenderer::create(overlay_test::device(), 1);
    Key house = key("Brass Plate");
    Key copper = house;
    copper.fontFamily = "Copperplate";
    auto a = renderer->texture(house, true, false);
    auto b = renderer->texture(copper, true, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(overlay_test::readBack(*a->texture).pixels, overlay_test::readBack(*b->texture).pixels);

    // A character the house face lacks sends the whole text to Inter.
    auto houseFace = OverlayFonts::fontFor("Pot", false, std::nullopt, 24);
    ASSERT_TRUE(houseFace);
    EXPECT_EQ(houseFace->face.postScriptName(), "LeagueSpartan-Bold");
    auto arrow = OverlayFonts::fontFor("Pot \u2192 Ж\u20BF", false, std::nullopt, 24);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->face.postScriptName(), "Inter-Bold");
    auto georgia = OverlayFonts::fontFor("Pot", true, std::string("Georgia"), 24);
    EXPECT_EQ(georgia->face.postScriptName(), "C059-Bold");
}

TEST(TextRenderer, CoverageMemoIsEmptiedPastItsBound) {
    auto face = OverlayFonts::fontFor("x", false, std::nullopt, 24);
    ASSERT_TRUE(face);
    while (OverlayFonts::coverageCacheSize() <= 4096)
        OverlayFonts::fontCovers("memo " + std::to_string(OverlayFonts::coverageCacheSize()), face->face);
    OverlayFonts::fontCovers("one more", face->face);
    EXPECT_EQ(OverlayFonts::coverageCacheSize(), 1u);
    EXPECT_TRUE(OverlayFonts::fontCovers("", face->face));
}

TEST(TextRenderer, CacheIsBoundedInEntriesAndBytes) {
    const auto before = TextRenderer::totalTextureBytes();
    {
        auto renderer = TextRenderer::create(overlay_test::device(), 0.5);  // acts as 1
        EXPECT_EQ(renderer->renderScale(), 1);
        for (int i = 0; i < 257; ++i) {
            renderer->beginFrame();
            ASSERT_TRUE(renderer->texture(key(std::to_string(i), 10), true, false));
        }
        EXPECT_EQ(renderer->cacheCount(), 256u);
        EXPECT_EQ(TextRenderer::totalTextureBytes() - before, renderer->cacheBytes());
        // The oldest stamp ("0", frame 1) went; asking again rasterises it anew.
        renderer->beginFrame();
        EXPECT_TRUE(renderer->texture(key("1", 10), true, false));
        EXPECT_EQ(renderer->cacheCount(), 256u);
        EXPECT_TRUE(renderer->texture(key("0", 10), true, false));
        EXPECT_EQ(renderer->cacheCount(), 256u);
    }
    EXPECT_EQ(TextRenderer::totalTextureBytes(), before);

    // A byte budget of about three large glyphs keeps the newest and drops the oldest.
    auto probe = TextRenderer::create(overlay_test::device(), 4);
    auto big = probe->texture(key("WWWWWWWW", 60), true, false);
    ASSERT_TRUE(big);
    const std::int64_t one = textureAllocatedBytes(*big->texture);
    auto renderer = TextRenderer::create(overlay_test::device(), 4, one * 3 + one / 2);
    for (int i = 0; i < 6; ++i) {
        renderer->beginFrame();
        ASSERT_TRUE(renderer->texture(key("WWWWWWW" + std::string(1, char('A' + i)), 60), true, false));
        EXPECT_LE(renderer->cacheBytes(), one * 3 + one / 2);
    }
    EXPECT_EQ(renderer->cacheCount(), 3u);
    renderer->beginFrame();
    EXPECT_TRUE(renderer->texture(key("WWWWWWWF", 60), true, false));  // newest: still cached
    EXPECT_EQ(renderer->cacheCount(), 3u);
}

TEST(TextRenderer, BackgroundWorkAndMipmapUpgrade) {
    auto renderer = TextRenderer::create(overlay_test::device(), 2);
    const Key later = key("Later");
    EXPECT_FALSE(renderer->texture(later, false, false));
    EXPECT_TRUE(renderer->hasPendingWork());
    drain(*renderer);
    auto glyph = renderer->texture(later, false, false);
    ASSERT_TRUE(glyph);
    EXPECT_GT(glyph->texture->mipmapLevelCount(), 1u);

    // A single-level glyph asked for with mipmaps is returned at once and replaced later, once.
    const Key now = key("Now");
    auto single = renderer->texture(now, true, false);
    ASSERT_TRUE(single);
    EXPECT_EQ(renderer->texture(now, false, true)->texture, single->texture);
    drain(*renderer);
    auto upgraded = renderer->texture(now, false, true);
    ASSERT_TRUE(upgraded);
    EXPECT_GT(upgraded->texture->mipmapLevelCount(), 1u);
    EXPECT_FALSE(renderer->hasPendingWork());

    // Warm frame: a miss answers at once and stays pending until its mipmapped replacement lands.
    renderer->warmNewKeysSynchronously = true;
    auto warm = renderer->texture(key("Warm"), false, false);
    ASSERT_TRUE(warm);
    EXPECT_EQ(warm->texture->mipmapLevelCount(), 1u);
    drain(*renderer);
    EXPECT_GT(renderer->texture(key("Warm"), false, false)->texture->mipmapLevelCount(), 1u);

    // Too wide for a texture: no glyph, nothing cached.
    EXPECT_FALSE(renderer->texture(key(std::string(400, 'W'), 40), true, false));
}
