#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "core/model/render_state.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/graphics/draw.h"
#include "overlay/graphics/equity_badge_geometry.h"
#include "overlay/graphics/name_plate_sweep.h"
#include "overlay/graphics/sports_seat_card.h"
#include "overlay/moments/overlay_language.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

namespace {

using namespace SeatCard;

TEST(SportsSeatCard, GeometryPerCardCount) {
    const auto& two = Geometry::twoCard();
    const auto& four = Geometry::forMode("plo5");
    EXPECT_EQ(&Geometry::forMode("holdem_double"), &two);
    EXPECT_EQ(&Geometry::forMode("bomb_pot_plo_single"), &Geometry::fourCard());
    EXPECT_EQ(two.namePlate[1], (Point{480, 50}));
    EXPECT_EQ(four.namePlate[1], (Point{610, 50}));
    EXPECT_EQ(four.actionPlate[2], (Point{541, 155}));
    EXPECT_EQ(four.nameAnchor, (Point{380, 80}));
    EXPECT_EQ(two.actionAnchor, (Point{300, 132.5f}));
    EXPECT_EQ(four.positionPill, two.positionPill);
    EXPECT_EQ(four.nameStripe, two.nameStripe);
}

TEST(SportsSeatCard, HoleCardSlotsPerGameMode) {
    struct Case {
        const char* mode;
        std::vector<float> xs;
        Point size;
    };
    const Case cases[] = {
        {"holdem", {186, 278}, {90, 76}},
        {"bomb_pot", {186, 278}, {90, 76}},
        {"plo", {175, 267, 359, 451}, {90, 76}},
        {"bomb_pot_plo", {175, 267, 359, 451}, {90, 76}},
        {"plo5_double_hilo", {175, 248.5f, 322, 395.5f, 469}, {72, 60.8f}},  // the suffix is ignored
        {"no such game", {186, 278}, {90, 76}},
    };
    for (const auto& c : cases) {
        const auto slots = holeCardSlots(c.mode);
        const auto rects = holeCardSlotRects(c.mode);
        ASSERT_EQ(slots.size(), c.xs.size()) << c.mode;
        ASSERT_EQ(rects.size(), c.xs.size()) << c.mode;
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i].at, (Point{c.xs[i], -5})) << c.mode;
            EXPECT_EQ(slots[i].size, c.size) << c.mode;
            EXPECT_EQ(rects[i], (std::array<float, 4>{c.xs[i], -5, c.size[0], c.size[1]})) << c.mode;
        }
    }
}

TEST(SportsSeatCard, NamesAndActionTexts) {
    SeatInfo seat;
    EXPECT_EQ(seatDisplayName(seat), "?");
    seat.name = "abcdefghijklmnopqrstuvw";
    EXPECT_EQ(seatDisplayName(seat), "ABCDEFGHIJKLMNO");
    seat.name = "josé ramírez-castañeda";  // characters, not bytes, and upper-cased past ASCII
    EXPECT_EQ(seatDisplayName(seat), "JOSÉ RAMÍREZ-CA");

    EXPECT_EQ(shownActionText(seat, std::nullopt), "");
    EXPECT_EQ(shownActionText(seat, std::string("TO CALL")), "TO CALL");
    seat.displayAction = "BET 40";
    EXPECT_EQ(shownActionText(seat, std::string("TO CALL")), "BET 40");
}

TEST(SportsSeatCard, ActionBadgeColours) {
    const auto& sheet = SkinTheme::current().sheet;
    struct Case {
        std::string shown, last;
        int kind;
        float topRed;  // negative: the skin's idle colours
    };
    const Case cases[] = {
        {"STRADDLE CALL", "", 8, 0.8235f},
        {"CALL", "straddle", 8, 0.8235f},
        {"TO CALL 40", "", 1, -1},
        {"CORRECTED", "", 7, 1.0f},
        {"FOLD", "", 2, 0.2745f},
        {"MUCK", "", 2, 0.2745f},
        {"CHECK", "", 3, 0.3098f},
        {"CALL 20", "", 4, 0.2902f},
        {"BET 40", "", 5, 1.0f},
        {"RAISE TO 80", "", 6, 0.7608f},
        {"ALL IN", "", 7, -1},
        {"POST BLIND", "", 0, -1},
    };
    for (const auto& c : cases) {
        const auto colours = actionBadgeColors(c.shown, c.last);
        EXPECT_EQ(colours.kind, c.kind) << c.shown;
        if (c.topRed < 0) {
            EXPECT_EQ(colours.top, sheet.actionIdleTop) << c.shown;
            EXPECT_EQ(colours.bottom, sheet.actionIdleBot) << c.shown;
        } else {
            EXPECT_FLOAT_EQ(colours.top.r, c.topRed) << c.shown;
            EXPECT_EQ(colours.top.a, 1) << c.shown;
        }
    }
}

TEST(SportsSeatCard, TextFitsBetweenAvatarAndPlate) {
    // Name: from the avatar's edge + 12 at y 80 to the inner plate's right edge − 12.
    const float left = 106.666f + std::sqrt(7921 - (80 - 83.333f) * (80 - 83.333f)) + 12, right = 455;
    EXPECT_EQ(fitNameWidth(100, false), (TextFit{0, 1}));  // the anchor lies between the bounds
    const auto longName = fitNameWidth(600, false);
    EXPECT_FLOAT_EQ(longName.scale, 0.72f);
    EXPECT_NEAR(longName.dx, (left + right) / 2 - 310, 1e-3);
    // A name just too wide for the room shrinks to fit it exactly.
    const auto snug = fitNameWidth((right - left) * 1.1f, false);
    EXPECT_NEAR(snug.scale, 1 / 1.1f, 1e-5);
    EXPECT_NEAR(snug.dx, (left + right) / 2 - 310, 1e-3);
    // A medium name that would reach over the avatar is pushed right of it.
    const auto pushed = fitNameWidth(240, false);
    EXPECT_FLOAT_EQ(pushed.scale, 1);
    EXPECT_NEAR(310 + pushed.dx - 120, left, 1e-3);
    EXPECT_EQ(fitNameWidth(100, true), (TextFit{0, 1}));

    // Action: the right bound may spill past the plate, 110 units or 28 when tight.
    const float aLeft = 106.666f + std::sqrt(7921 - (132.5f - 83.333f) * (132.5f - 83.333f)) + 10;
    const float aRight = 420.5f - 10;
    const auto fits = fitActionWidth(100, false, false);
    EXPECT_EQ(fits.spill, 0);
    EXPECT_EQ(fits.scale, 1);
    const auto wide = fitActionWidth(300, false, false);
    EXPECT_NEAR(wide.spill, 300 - (aRight - aLeft), 1e-3);
    EXPECT_FLOAT_EQ(wide.scale, 1);
    EXPECT_NEAR(wide.dx, aLeft + 150 - 300, 1e-3);
    const auto tight = fitActionWidth(300, false, true);
    EXPECT_FLOAT_EQ(tight.spill, 28);
    EXPECT_NEAR(tight.scale, (aRight + 28 - aLeft) / 300, 1e-5);
    EXPECT_FLOAT_EQ(fitActionWidth(900, false, true).scale, 0.76f);

    // Position: the pill's slanted edges at y 163, 5 in from each.
    EXPECT_EQ(fitPositionText(40), (TextFit{0, 1}));
    const auto pill = fitPositionText(200);
    EXPECT_FLOAT_EQ(pill.scale, 0.7f);
    EXPECT_NEAR(pill.dx, (52.5f + 152.5f) / 2 - 105, 1e-4);

    // Without a text renderer nothing can be measured.
    SeatInfo seat;
    seat.name = "ada";
    EXPECT_EQ(fitNameText(seat, nullptr, false), std::nullopt);
    EXPECT_EQ(fitActionText("BET", false, false, nullptr), std::nullopt);
}

TEST(SportsSeatCard, CardWidthAndActionWords) {
    EXPECT_EQ(seatCardWidthForFit(std::nullopt, "holdem"), 480);  // the name plate's top-right
    EXPECT_EQ(seatCardWidthForFit(std::nullopt, "plo"), 610);
    EXPECT_EQ(seatCardWidthForFit(std::nullopt, "plo5"), 610);
    const auto wide = fitActionWidth(300, false, false);
    EXPECT_NEAR(seatCardWidthForFit(wide, "holdem"), 430 + wide.spill, 1e-3);
    const ActionFit shifted{0, 100, 1, 200};  // a text whose right end passes the plate
    EXPECT_FLOAT_EQ(seatCardWidthForFit(shifted, "holdem"), 300 + 100 + 100 + 10);
    EXPECT_EQ(seatCardWidth("BET", "holdem", nullptr), 480);

    EXPECT_EQ(translateActionWords("TO CALL 40"), "TO CALL 40");  // English
    OverlayLanguage::setTable("xx", {{"TO CALL", "A PAGAR"}, {"CALL", "PAGA"}});
    OverlayLanguage::setCurrent("xx");
    EXPECT_EQ(translateActionWords("TO CALL 40"), "A PAGAR 40");  // the longer phrase wins over CALL
    EXPECT_EQ(translateActionWords("CALL 40"), "PAGA 40");
    EXPECT_EQ(translateActionWords("FOLD TO CALL"), "FOLD A PAGAR");
    EXPECT_EQ(translateActionWords("CHECK CALL"), "CHECK CALL");  // CHECK is met first and has no entry
    OverlayLanguage::setCurrent("en");
}

TEST(SportsSeatCard, TextsMeasuredThroughTheTextRenderer) {
    auto target = graphics_test::Target::make();
    if (!target) GTEST_SKIP() << "no GPU context";
    TextRenderer* text = target->text.get();
    SeatInfo seat;
    seat.name = "Maximilian Oppenheimer-Castellanos";
    const std::string action = "RAISE TO 1,250,000 AND MORE";
    // A miss starts the sprite and answers nothing; the answer comes once it is made.
    std::optional<TextFit> name;
    std::optional<ActionFit> fit;
    for (int i = 0; i < 500 && !(name && fit); ++i) {
        name = fitNameText(seat, text, false);
        fit = fitActionText(action, false, false, text);
        if (!(name && fit)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(name && fit);
    TextRenderer::Key key;
    key.text = "MAXIMILIAN OPPENHEIMER-CASTELLANOS";
    key.fontSize = 34, key.letterSpacing = 1.5, key.color = 0xFFFFFFFF;
    const auto glyph = text->texture(key, false, false);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(*name, fitNameWidth(float(glyph->width), false));
    EXPECT_LT(name->scale, 1);  // a long name shrinks
    EXPECT_GT(fit->spill, 0);   // a long action spills past the plate
    EXPECT_FLOAT_EQ(seatCardWidth(action, "holdem", text), seatCardWidthForFit(fit, "holdem"));
    EXPECT_GT(seatCardWidth(action, "holdem", text), 480);
    seat.name.clear();
    EXPECT_EQ(fitNameText(seat, text, false), std::nullopt);
}

TEST(SportsSeatCard, EdgeMarginsFromTheEnvironment) {
    const EdgeMargins defaults{53, 58, 83, false};
    struct Case {
        const char* value;
        EdgeMargins want;
    };
    const Case cases[] = {
        {nullptr, defaults}, {"old", {0, 0, 0, true}}, {"40", {40, 40, 40, false}}, {"12.5", {12.5f, 12.5f, 12.5f, false}},
        {"-3", defaults},    {"0", defaults},          {"wide", defaults},          {"40px", defaults},
        {"", defaults},      {"nan", defaults},
    };
    for (const auto& c : cases) EXPECT_EQ(edgeMarginsFrom(c.value), c.want) << (c.value ? c.value : "(absent)");
}

TEST(SportsSeatCard, SmallOperations) {
    EXPECT_EQ(scaleColor({0.2f, 0.4f, 0.6f, 0.8f}, 0.5f), (OverlayColor{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(roundedCornerPoint({0, 0}, {10, 0}, 8), (Point{3, 0}));  // 30 % of the edge
    EXPECT_EQ(roundedCornerPoint({0, 0}, {0, 100}, 8), (Point{0, 8}));
    EXPECT_EQ(roundedCornerPoint({4, 4}, {4, 4}, 8), (Point{4, 4}));
    EXPECT_EQ(extendSegment({3, 4}, {0, 0}, 5), (Point{6, 8}));
    EXPECT_EQ(extendSegment({1, 1}, {1, 1.0005f}, 5), (Point{1, 1}));
    const auto [l, r] = quadSliceAt({{{0, 0}, {10, 0}, {20, 10}, {-10, 10}}}, 0.5f);
    EXPECT_EQ(l, (Point{-5, 5}));
    EXPECT_EQ(r, (Point{15, 5}));

    const std::vector<std::pair<float, OverlayColor>> stops{{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}, {2, {1, 0, 0, 1}}};
    EXPECT_EQ(gradientColorAt(stops, 0.5f), (OverlayColor{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(gradientColorAt(stops, 1.5f), (OverlayColor{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(gradientColorAt(stops, 3), (OverlayColor{1, 0, 0, 1}));
    EXPECT_EQ(gradientColorAt(stops, -1), (OverlayColor{-1, -1, -1, 1}));  // extrapolated from the first two
    EXPECT_EQ(gradientColorAt({{5, {1, 1, 1, 1}}}, 0), (OverlayColor{1, 1, 1, 1}));
    EXPECT_EQ(lerpRange({0, 10}, {10, 30}, 0.5f), (std::pair<float, float>{5, 20}));

    RevealInput reveal;
    reveal.card = "As";
    reveal.animatorValue = 0.4f;
    EXPECT_EQ(holeCardRevealAmount(reveal), 0);  // not drawable
    reveal.drawable = true;
    EXPECT_FLOAT_EQ(holeCardRevealAmount(reveal), 0.4f);
    reveal.folded = true;
    EXPECT_EQ(holeCardRevealAmount(reveal), 0);
    reveal.folded = false;
    reveal.fixedCards = std::vector<std::string>{"As"};
    reveal.fixedAmount = 0.75f;
    EXPECT_FLOAT_EQ(holeCardRevealAmount(reveal), 0.75f);
    reveal.card = "Kd";
    EXPECT_EQ(holeCardRevealAmount(reveal), 0);
    reveal.card.clear();
    reveal.fixedCards.reset();
    EXPECT_EQ(holeCardRevealAmount(reveal), 0);
}

TEST(EquityBadge, ShapesAndEquality) {
    struct Case {
        bool compact, four;
        double pct;
        std::array<float, 8> want;  // top left x, top right x, left tip, right tip, y top, tip, bottom, textX
        float num, pctFont;
    };
    const Case cases[] = {
        {false, false, 99.4, {385, 455, 373, 467, 15, 39, 63, 420}, 36, 22},
        {false, false, 99.5, {370, 455, 358, 467, 15, 39, 63, 410}, 36, 22},  // rounds to 100
        {false, true, 42, {555, 625, 543, 637, 15, 39, 63, 590}, 36, 22},
        {false, true, 100, {540, 625, 528, 637, 15, 39, 63, 580}, 36, 22},
        {true, false, 0, {395, 455, 386, 464, 20, 39, 58, 422}, 30, 20},
        {true, false, 100, {380, 455, 371, 464, 20, 39, 58, 415}, 30, 20},
        {true, true, 12, {565, 625, 556, 634, 20, 39, 58, 592}, 30, 20},
        {true, true, 99.99, {550, 625, 541, 634, 20, 39, 58, 585}, 30, 20},
    };
    for (const auto& c : cases) {
        const auto g = equityBadgeGeometry(c.compact, c.four, c.pct, 0);
        const auto& w = c.want;
        const std::array<std::array<float, 2>, 6> points{
            {{w[0], w[4]}, {w[1], w[4]}, {w[3], w[5]}, {w[1], w[6]}, {w[0], w[6]}, {w[2], w[5]}}};
        EXPECT_EQ(g.points, points) << c.compact << c.four << " " << c.pct;
        EXPECT_EQ(g.textX, w[7]);
        EXPECT_EQ(g.numFont, c.num);
        EXPECT_EQ(g.pctFont, c.pctFont);
    }
    const auto moved = equityBadgeGeometry(false, false, 50, 12);
    EXPECT_EQ(moved.textX, 432);
    EXPECT_EQ(moved.points[2][0], 479);
    EXPECT_EQ(moved.points[2][1], 39);

    auto a = equityBadgeGeometry(false, false, 50, 0), b = a;
    EXPECT_EQ(a, b);
    b.pctFont = 21;
    EXPECT_NE(a, b);
    b = a;
    b.points[4][1] += 0.5f;
    EXPECT_NE(a, b);
    b = a;
    b.textX = std::nanf("");
    EXPECT_NE(b, b);  // an undefined value never equals anything
}

TEST(EquityBadge, MedalsPerBoard) {
    RenderState state;
    state.goldEquitySeatBoards = {{1, 2}};
    state.secondEquitySeatBoards = {3, 4};
    struct Case {
        int board;
        long long seat;
        EquityMedal want;
    };
    const Case cases[] = {
        {0, 1, EquityMedal::gold}, {0, 2, EquityMedal::gold},   {0, 3, EquityMedal::silver},
        {0, 5, EquityMedal::none}, {1, 1, EquityMedal::none},   {1, 4, EquityMedal::none},  // no gold entry for board 1
        {-1, 1, EquityMedal::none},
    };
    for (const auto& c : cases) EXPECT_EQ(equityMedal(c.board, state, c.seat), c.want) << c.board << "/" << c.seat;
    state.goldEquitySeatBoards.push_back({});
    EXPECT_EQ(equityMedal(1, state, 4), EquityMedal::silver);
}

TEST(EquityBadge, SecondBadgeSpringAndFlash) {
    EXPECT_EQ(secondBadgeSpring(0), 0);
    EXPECT_EQ(secondBadgeSpring(0.35), 0);
    EXPECT_EQ(secondBadgeSpring(1.1), 1);
    EXPECT_EQ(secondBadgeSpring(5), 1);
    EXPECT_GT(secondBadgeSpring(0.65), 1.05f);  // overshoots before settling
    EXPECT_NEAR(secondBadgeSpring(0.36), 1 - (std::cos(0.12) - 0.3 * std::sin(0.12)) * std::exp(-0.08), 1e-5);

    EXPECT_EQ(secondBadgeFlash(0.35), 0);
    EXPECT_NEAR(secondBadgeFlash(0.38), 0.5f, 1e-4);
    EXPECT_NEAR(secondBadgeFlash(0.41), 1, 1e-4);
    EXPECT_NEAR(secondBadgeFlash(0.41 + 0.345), 0.25f, 1e-4);
    EXPECT_EQ(secondBadgeFlash(1.1), 0);
    EXPECT_EQ(secondBadgeFlash(std::nan("")), 0);
}

// Keeps every draw's vertices; the GPU is never touched.
class CollectingEncoder final : public OverlayEncoder {
public:
    platform::gpu::Device& device() const override { throw std::logic_error("no device"); }
    void setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>&) override {}
    void setVertexBytes(const void* bytes, size_t length, uint32_t index) override {
        auto& block = bound[index];
        block.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    }
    void setFragmentBytes(const void*, size_t, uint32_t) override {}
    void setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>&, uint32_t) override {}
    void setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>&, uint32_t) override {}
    void setScissorRect(const std::optional<platform::gpu::ScissorRect>&) override {}
    void drawPrimitives(platform::gpu::PrimitiveType, uint32_t, uint32_t count) override {
        std::vector<QuadVertex> v(bound[0].size() / sizeof(QuadVertex));
        std::memcpy(v.data(), bound[0].data(), bound[0].size());
        EXPECT_EQ(count, v.size());
        EXPECT_EQ(bound[1].size(), 8u);  // the surface size
        draws.push_back(std::move(v));
    }
    std::map<uint32_t, ByteBlock> bound;
    std::vector<std::vector<QuadVertex>> draws;
};

std::shared_ptr<platform::gpu::RenderPipelineState> anyPipeline() {
    static int token;  // never dereferenced: the collecting encoder only stores it
    return {std::shared_ptr<void>(), reinterpret_cast<platform::gpu::RenderPipelineState*>(&token)};
}

SweepBand plateBand(float width, float offset) {
    SweepBand band;
    band.leftEdge = {{153, 53}, {133, 107}};
    band.rightEdge = {{476, 53}, {458, 107}};
    band.top = 53, band.bottom = 107;
    band.width = width, band.offset = offset;
    return band;
}

TEST(NamePlateSweep, ClippedToThePlateWithInterpolatedLight) {
    const OverlayColor white{1, 1, 1, 1};
    SweepMapping mapping;
    mapping.scale = 2;
    mapping.origin = {10, 20};
    mapping.surfaceSize = {1920, 1080};

    CollectingEncoder left;
    drawLightSweep(left, anyPipeline(), std::nullopt, plateBand(350, -600), 1, white, mapping);
    EXPECT_TRUE(left.draws.empty());  // the whole band lies left of the plate
    CollectingEncoder faint;
    drawLightSweep(faint, anyPipeline(), std::nullopt, plateBand(350, 200), 0.001f, white, mapping);
    EXPECT_TRUE(faint.draws.empty());
    CollectingEncoder inside;
    drawLightSweep(inside, anyPipeline(), std::nullopt, plateBand(150, 250), 1, white, mapping);
    EXPECT_EQ(inside.draws.size(), 4u);  // one draw per profile segment

    // One linear segment 0 → 1 over 100 units crossing the plate's right edge.
    CollectingEncoder cut;
    drawLightSweep(cut, anyPipeline(), std::vector<std::pair<float, float>>{{0, 0}, {1, 1}}, plateBand(100, 420), 0.5f,
                   white, mapping);
    ASSERT_EQ(cut.draws.size(), 1u);
    const auto& v = cut.draws[0];  // TL, TR, BL, TR, BR, BL
    const float startTop = 420 + 0.4663f * 30, startBottom = 420 - 0.4663f * 24;
    EXPECT_NEAR(v[0].x, 10 + startTop * 2, 1e-3);
    EXPECT_NEAR(v[0].y, 20 + 53 * 2, 1e-4);
    EXPECT_NEAR(v[1].x, 10 + 476 * 2, 1e-3);  // cut at the edge
    EXPECT_NEAR(v[4].x, 10 + 458 * 2, 1e-3);
    EXPECT_NEAR(v[4].y, 20 + 107 * 2, 1e-4);
    EXPECT_NEAR(v[0].a, 0, 1e-6);
    EXPECT_NEAR(v[1].a, 0.5f * (476 - startTop) / 100, 1e-4);  // the intensity at the cut, not the end's
    EXPECT_NEAR(v[4].r, 0.5f * (458 - startBottom) / 100, 1e-4);
    EXPECT_EQ(v[1].x, v[3].x);
    EXPECT_EQ(v[2].x, v[5].x);

    // A band whose top row has left the plate while its bottom row has not: the
    // top closes to the plate's corner.
    CollectingEncoder corner;
    drawLightSweep(corner, anyPipeline(), std::vector<std::pair<float, float>>{{0, 1}, {1, 1}}, plateBand(10, 465),
                   1, white, mapping);
    ASSERT_EQ(corner.draws.size(), 1u);
    EXPECT_NEAR(corner.draws[0][0].x, 10 + 476 * 2, 1e-3);
    EXPECT_NEAR(corner.draws[0][1].x, 10 + 476 * 2, 1e-3);
    EXPECT_NEAR(corner.draws[0][4].x, 10 + 458 * 2, 1e-3);
    EXPECT_NEAR(corner.draws[0][5].x, 10 + (465 - 0.4663f * 24) * 2, 1e-3);

    CollectingEncoder empty;
    drawLightSweep(empty, anyPipeline(), std::vector<std::pair<float, float>>{}, plateBand(100, 300), 1, white,
                   mapping);
    EXPECT_TRUE(empty.draws.empty());
}

TEST(NamePlateSweep, SixSecondCycle) {
    struct Case {
        double t;
        float offset, opacity;
    };
    const Case cases[] = {
        {0, 400, 0}, {0.45, 400 - 750 * 0.075f, 0.5f}, {3, 25, 1}, {5.7, 400 - 750 * 0.95f, 1.0f / 3}, {9, 25, 1},
    };
    for (const auto& c : cases) {
        const auto phase = lightSweepPhase(c.t, 350);
        EXPECT_NEAR(phase.offset, c.offset, 1e-3) << c.t;
        EXPECT_NEAR(phase.opacity, c.opacity, 1e-4) << c.t;
    }
}

}  // namespace
