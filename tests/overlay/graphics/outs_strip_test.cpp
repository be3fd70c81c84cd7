#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "overlay/engine/card_atlas.h"
#include "overlay/graphics/outs_strip_head.h"
#include "overlay/graphics/outs_strip_slots.h"
#include "overlay/graphics/text_sprites.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using namespace OutsStrip;
using graphics_test::SkinScope;
using graphics_test::Target;

std::vector<std::string> codes(int n) {
    static const char* ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    static const char* suits[] = {"c", "d", "h", "s"};
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::string(ranks[i % 13]) + suits[(i / 13) % 4]);
    return out;
}

TEST(OutsStripHead, LabelFromOutsAndChopCards) {
    struct Case {
        std::vector<std::string> outs, chop;
        OutsHeadLabel want;
    };
    const Case cases[] = {
        {{"As", "Kd"}, {"2c"}, {"OUTS", "2", {"As", "Kd"}, 1}},
        {{}, {"2c", "3d"}, {"CHOP", "2", {"2c", "3d"}, 0}},
        {{}, {}, {"CHOP", "0", {}, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(outsStripHeadLabel(c.outs, c.chop), c.want);
}

TEST(OutsStripHead, TitleAndSportsMeasures) {
    EXPECT_EQ(headTitleText("OUTS", std::nullopt), "OUTS");
    EXPECT_EQ(headTitleText("OUTS", std::string()), "OUTS");  // an empty name is no name
    EXPECT_EQ(headTitleText("CHOP", std::string("ada")), "ADA  CHOP");

    // A clock is measured with its digits as zeros, so it keeps one width while it runs.
    EXPECT_EQ(measureHeadText("OUTS", "1:05", std::nullopt).second, measureHeadText("OUTS", "0:00", std::nullopt).second);
    EXPECT_NE(measureHeadText("OUTS", "1105", std::nullopt).second, measureHeadText("OUTS", "1:05", std::nullopt).second);
    const auto [title, count] = measureHeadText("OUTS", "7", std::nullopt);
    EXPECT_FLOAT_EQ(title, measureTextWidthCached("OUTS", std::nullopt, 26, 3) + 30);
    EXPECT_EQ(count, 46);  // never narrower than 46
    EXPECT_GT(measureHeadText("OUTS", "7", std::string("ada")).first, title);

    Context sports;
    sports.sports = Draw();
    EXPECT_FLOAT_EQ(outsStripHeadWidth("OUTS", "7", std::nullopt, sports), title + count + 16);
    Context plain;  // no glyph is cached: the bare plate
    EXPECT_EQ(outsStripHeadWidth("OUTS", "7", std::string("ada"), plain), 53);
}

TEST(OutsStripSlots, LayoutWrapsIntoRows) {
    const Context ctx;  // no text renderer: a CHOP slot is its bare 22 units
    EXPECT_EQ(chopSlotWidth(3, ctx), 22);
    struct Case {
        int outs, chop, columns;
        int cards;                   // card slots
        std::optional<int> more;     // the "+n" slot's count
        int rows;
    };
    const Case cases[] = {
        {19, 0, 10, 19, std::nullopt, 2},
        {20, 0, 10, 20, std::nullopt, 2},
        {25, 0, 10, 19, 6, 2},
        {9, 0, 4, 7, 2, 2},
        {3, 2, 4, 3, std::nullopt, 1},   // the CHOP slot fits after three cards
        {4, 2, 4, 4, std::nullopt, 2},   // and wraps after four
        {9, 1, 4, 7, 2, 3},              // a CHOP slot may open a third row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outs << " outs, " << c.chop << " chop, " << c.columns << " columns");
        const auto layout = layoutOutsSlots(codes(c.outs), c.chop, c.columns, ctx, 100);
        int cards = 0, lastRow = 0;
        std::optional<int> more;
        for (size_t i = 0; i < layout.slots.size(); ++i) {
            const auto& slot = layout.slots[i];
            EXPECT_EQ(slot.index, int(i));
            if (std::holds_alternative<Slot::Card>(slot.kind)) ++cards;
            if (auto* m = std::get_if<Slot::More>(&slot.kind)) more = m->count;
            lastRow = int(std::lround((slot.origin[1] - 1.2f) / 51.6f));
            EXPECT_LE(slot.origin[0] + slot.width, 110 + 59.0f * float(c.columns) - 5 + 0.5f);
        }
        EXPECT_EQ(cards, c.cards);
        EXPECT_EQ(more, c.more);
        EXPECT_EQ(lastRow + 1, c.rows);
        if (c.chop) {
            EXPECT_EQ(std::get<Slot::Chop>(layout.slots.back().kind).count, c.chop);
        }
        EXPECT_FLOAT_EQ(layout.height, std::max(48.0f, 1.2f + float(c.rows) * 45.6f + float(c.rows - 1) * 6));
    }

    // 19 outs at 10 columns: ten then nine, the second row starting under the first.
    const auto nineteen = layoutOutsSlots(codes(19), 0, 10, ctx, 100);
    EXPECT_EQ(nineteen.slots[10].origin, (Point2{110, 52.8f}));
    EXPECT_EQ(nineteen.slots[9].origin[0], 110 + 9 * 59);
    EXPECT_FLOAT_EQ(nineteen.right, 110 + 9 * 59 + 54);

    const auto none = layoutOutsSlots({}, 0, 10, ctx, 137);
    EXPECT_TRUE(none.slots.empty());
    EXPECT_EQ(none.right, 137);
    EXPECT_EQ(none.height, 48);
}

// A recording of the draws of one routine, with the overlay pipelines.
struct Recording {
    std::unique_ptr<Target> target = Target::make();
    std::unique_ptr<RecordingOverlayEncoder> enc;
    Context ctx;
    bool ok() const { return target != nullptr; }
    Recording() {
        if (!target) return;
        enc = std::make_unique<RecordingOverlayEncoder>(target->ctx->device, RecordingOverlayEncoder::PipelineSet{},
                                                        1920, 1080);
        ctx.encoder = enc.get();
        ctx.surfaceSize = {1920, 1080};
        ctx.solidPSO = target->solid, ctx.texturedPSO = target->textured, ctx.shadowPSO = target->shadow;
        ctx.atlas = std::make_shared<CardAtlas>();
        ctx.atlas->atlasSize = {6656, 2560};
        platform::gpu::TextureDescriptor d;
        d.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
        d.width = 13, d.height = 5;
        d.usage = platform::gpu::textureUsageShaderRead;
        ctx.atlas->texture = *target->ctx->device->makeTexture(d);
    }
    const std::vector<OverlayDraw>& draws() const { return enc->draws; }
    std::vector<QuadVertex> vertices(size_t i) const {
        const auto& bytes = draws()[i].vertexBytes.at(0);
        std::vector<QuadVertex> v(bytes.size() / sizeof(QuadVertex));
        std::memcpy(v.data(), bytes.data(), bytes.size());
        return v;
    }
};

TEST(OutsStripSlots, CardFacesShadowsAndPlates) {
    Recording r;
    if (!r.ok()) GTEST_SKIP() << "no GPU context";
    drawOutsCardSlot("X", r.ctx, 10, 10, 54, 45.6f, 1);
    drawOutsCardSlot("Ahs", r.ctx, 10, 10, 54, 45.6f, 1);
    EXPECT_TRUE(r.draws().empty());

    drawOutsCardSlot("10h", r.ctx, 10, 20, 54, 45.6f, 0.5f);
    drawOutsCardSlot("Th", r.ctx, 10, 20, 54, 45.6f, 0.5f);
    ASSERT_EQ(r.draws().size(), 4u);  // a shadow and the face, twice
    EXPECT_EQ(r.draws()[0].pipeline, r.ctx.shadowPSO);
    EXPECT_EQ(r.draws()[1].pipeline, r.ctx.texturedPSO);
    EXPECT_EQ(r.draws()[1].vertexBytes, r.draws()[3].vertexBytes);  // 10 reads as T
    const auto face = r.vertices(1);
    const auto uv = *r.ctx.atlas->uvRect("Th");
    EXPECT_EQ(face[0].u, uv[0]);
    EXPECT_EQ(face[0].v, uv[1]);
    EXPECT_EQ(face[4].u, uv[2]);
    EXPECT_EQ(face[4].x, 64);
    EXPECT_FLOAT_EQ(face[0].a, 0.5f);
    // The shadow: moved by (1.5, 2.5), grown by 10.5, black at 0.55 of the opacity.
    const auto shadow = r.vertices(0);
    EXPECT_FLOAT_EQ(shadow[0].x, 10 + 1.5f - 10.5f);
    EXPECT_FLOAT_EQ(shadow[0].y, 20 + 2.5f - 10.5f);
    EXPECT_FLOAT_EQ(shadow[0].a, 0.275f);
    float shape[4];
    std::memcpy(shape, r.draws()[0].fragmentBytes.at(0).data(), sizeof shape);
    EXPECT_FLOAT_EQ(shape[0], 27);
    EXPECT_FLOAT_EQ(shape[2], 3);
    EXPECT_FLOAT_EQ(shape[3], 2.5f);

    // The Sports Mode look lays two more soft shadows under the card.
    r.enc->draws.clear();
    r.ctx.sports = r.target->drawFor(*r.enc);
    drawOutsCardSlot("As", r.ctx, 10, 20, 54, 45.6f, 1);
    EXPECT_EQ(r.draws().size(), 4u);

    // The plain head: shadow, light body, dark body, sheen and gold stripe; the
    // CHOP plate has no stripe.
    r.ctx.sports.reset();
    r.enc->draws.clear();
    drawOutsHeadPlate(r.ctx, 120, 48, 16, 5, 2, 1, 100, 50, 3);
    ASSERT_EQ(r.draws().size(), 5u);
    const auto light = r.vertices(1);
    EXPECT_FLOAT_EQ(light[0].x, 100 + (16 + 3) * 2);  // (L, 0) shifted by the offset
    EXPECT_FLOAT_EQ(light[2].y, 50 + 48 * 2);
    const auto dark = r.vertices(2);
    EXPECT_FLOAT_EQ(dark[0].x, 100 + (16 + 2 - 32.0f / 48 + 3) * 2);
    const auto stripe = r.vertices(4);
    EXPECT_FLOAT_EQ(stripe[1].x, 100 + (16 + 5 + 3) * 2);
    r.enc->draws.clear();
    drawOutsChopSlot(2, r.ctx, 300, 300, 60, 1, 1);
    EXPECT_EQ(r.draws().size(), 4u);
    EXPECT_FLOAT_EQ(r.vertices(1)[2].x, 270);  // the plate's bottom-left corner: cx − w/2
}

// A synthetic card atlas: one flat colour per cell (5 × 13 texels for 512-texel cells).
std::shared_ptr<CardAtlas> flatAtlas(platform::gpu::Device& device) {
    auto atlas = std::make_shared<CardAtlas>();
    atlas->atlasSize = {6656, 2560};
    platform::gpu::TextureDescriptor d;
    d.pixelFormat = platform::gpu::PixelFormat::bgra8Unorm;
    d.width = 13, d.height = 5;
    d.usage = platform::gpu::textureUsageShaderRead;
    auto texture = device.makeTexture(d);
    if (!texture.ok()) return nullptr;
    std::vector<uint8_t> texels(13 * 5 * 4);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 13; ++col) {
            uint8_t* t = &texels[size_t(row * 13 + col) * 4];
            t[0] = uint8_t(60 + 30 * row), t[1] = uint8_t(40 + 15 * col), t[2] = 230, t[3] = 255;  // BGRA
        }
    (*texture)->replaceRegion({{0, 0}, {13, 5, 1}}, 0, texels.data(), 13 * 4);
    atlas->texture = *texture;
    return atlas;
}

struct StripInput {
    std::vector<std::string> outs, chop;
    std::optional<std::string> name;
};

// Lays out and draws one whole strip (head and slots) with its top-left at (x0, y0) pixels.
void drawStrip(const Context& ctx, const StripInput& input, float x0, float y0, float k) {
    const auto label = outsStripHeadLabel(input.outs, input.chop);
    const float headWidth = outsStripHeadWidth(label.headWord, label.countText, input.name, ctx);
    const auto layout = layoutOutsSlots(label.shownCards, label.chopCount, 10, ctx, headWidth);
    drawOutsStripHead(label.headWord, label.countText, input.name, headWidth, k, 1, 0.35f, x0, y0, 0, ctx);
    const Point2 size = outsCardSlotSize();
    for (const auto& slot : layout.slots) {
        const float cx = x0 + (slot.origin[0] + slot.width / 2) * k, cy = y0 + (slot.origin[1] + size[1] / 2) * k;
        const float w = size[0] * k, h = size[1] * k;
        if (auto* card = std::get_if<Slot::Card>(&slot.kind))
            drawOutsCardSlot(card->code, ctx, cx - w / 2, cy - h / 2, w, h, 1);
        else if (auto* more = std::get_if<Slot::More>(&slot.kind))
            drawOutsMoreSlot(more->count, ctx, cx - w / 2, cy - h / 2, w, h, 1);
        else if (auto* chop = std::get_if<Slot::Chop>(&slot.kind))
            drawOutsChopSlot(chop->count, ctx, cx, cy, slot.width, k, 1);
    }
}

// Pixels of the image inside a rectangle (image pixels) that pass a test.
template <typename Test>
int countPixels(const platform::image::BgraImage& image, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) n += test(overlay_test::pixel(image, x, y));
    return n;
}

TEST(OutsStripRender, HeadAndSlotsPerSkinOnTheGpu) {
    auto target = Target::make(960, 540);  // drawn at 1920 × 1080, presented at half
    if (!target) GTEST_SKIP() << "no GPU context";
    auto atlas = flatAtlas(*target->ctx->device);
    ASSERT_TRUE(atlas);
    const StripInput plain{{"As", "Kd", "Qh", "Jc", "10s", "9h"}, {"2c", "3d"}, std::string("ada")};
    const StripInput many{codes(25), {}, std::nullopt};
    const StripInput sports{{"As", "Kd", "Qh"}, {"2c"}, std::nullopt};
    const float k = 2;  // render pixels per design unit (1 presented pixel)

    std::map<std::string, platform::image::BgraImage> images;
    for (auto skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        SkinScope scope(skin);
        auto scene = [&](Draw& d) {
            Context ctx;
            ctx.encoder = d.enc;
            ctx.surfaceSize = d.size;
            ctx.solidPSO = d.solid, ctx.texturedPSO = d.textured, ctx.shadowPSO = d.shadow;
            ctx.textRenderer = d.text;
            ctx.atlas = atlas;
            drawStrip(ctx, plain, 40, 40, k);
            drawStrip(ctx, many, 40, 240, k);
            ctx.sports = d;
            drawStrip(ctx, sports, 40, 560, k);
        };
        // Glyphs are made off the frame: draw until none is pending, then once more.
        for (int pass = 0; pass < 3; ++pass) {
            target->render(scene);
            for (int i = 0; i < 500 && target->text->hasPendingWork(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        auto image = target->render(scene);
        const std::string name = skin == OverlaySkin::halloween ? "halloween" : "standard";
        overlay_test::savePng(image, "outs_strip_" + name + ".png");
        SCOPED_TRACE(name);

        // Presented pixels are design units: the plain head starts at (20, 20).
        auto white = [](std::array<uint8_t, 4> p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
        const int headWidth = int(outsStripHeadWidth("OUTS", "6", std::string("ada"), Context{}));
        EXPECT_EQ(headWidth, 53);  // without glyphs; the drawn head is wider
        // The name and the count are white text inside the head.
        EXPECT_GT(countPixels(image, 20 + 29, 20 + 8, 20 + 160, 20 + 40, white), 30);
        // The head word is in the skin's gold.
        const OverlayColor gold = SkinTheme::current().sheet.gold;
        auto goldish = [&](std::array<uint8_t, 4> p) {
            return std::abs(p[2] - gold.r * 255) < 40 && std::abs(p[1] - gold.g * 255) < 40 &&
                   std::abs(p[0] - gold.b * 255) < 40;
        };
        EXPECT_GT(countPixels(image, 20 + 60, 20 + 8, 20 + 220, 20 + 40, goldish), 20);

        // Card faces: the first slot shows the ace of spades' cell colour.
        // Find the first card by scanning along the slot row for the atlas colour.
        auto cellColour = [](int row, int col) {
            return std::array<int, 3>{60 + 30 * row, 40 + 15 * col, 230};
        };
        auto near = [](std::array<uint8_t, 4> p, std::array<int, 3> c) {
            return std::abs(p[0] - c[0]) < 8 && std::abs(p[1] - c[1]) < 8 && std::abs(p[2] - c[2]) < 8;
        };
        const auto ace = cellColour(3, 12), king = cellColour(1, 11);
        EXPECT_GT(countPixels(image, 0, 20, 960, 68, [&](auto p) { return near(p, ace); }), 600);
        EXPECT_GT(countPixels(image, 0, 20, 960, 68, [&](auto p) { return near(p, king); }), 600);
        // 25 outs: 19 faces in two rows, the last a "+6" slot with white text.
        int faces = 0;
        for (int i = 0; i < 19; ++i) {
            const int rank = i % 13, suit = (i / 13) % 4;
            faces += countPixels(image, 0, 120, 960, 230, [&](auto p) { return near(p, cellColour(suit, rank)); }) > 300;
        }
        EXPECT_EQ(faces, 19);
        EXPECT_GT(countPixels(image, 0, 170, 960, 230, white), 20);
        // The sports head: the count plate's steel blue and the title's white text.
        const float titleBox = measureHeadText("OUTS", "3", std::nullopt).first;
        const int countPlate = 20 + int(titleBox) + 16;
        auto steel = [](std::array<uint8_t, 4> p) { return p[0] > p[2] + 15 && p[2] > 15 && p[2] < 110; };
        EXPECT_GT(countPixels(image, countPlate, 285, countPlate + 10, 325, steel), 150);
        EXPECT_GT(countPixels(image, 20, 280, countPlate - 16, 330, white), 30);
        images[name] = image;
    }
    // The skins colour the plain head differently.
    int differing = 0;
    for (int y = 20; y < 68; ++y)
        for (int x = 20; x < 60; ++x)
            differing += overlay_test::pixel(images["standard"], x, y) != overlay_test::pixel(images["halloween"], x, y);
    EXPECT_GT(differing, 200);
}

}  // namespace
