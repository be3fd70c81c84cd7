// Seat HUD geometry, fits and the polygon helpers of the seat drawing.
#include <gtest/gtest.h>

#include "overlay/board/seat_primitives.h"
#include "overlay/graphics/seat_hud_geometry.h"

namespace {

using overlay::board::chamfered;
using overlay::board::clipConvex;

TEST(SeatHUDGeometry, ColumnsAndHoleCardSlotsPerFamily) {
    const auto& h = SeatHUDGeometry::forMode(GameMode::holdemDouble);
    const auto& p = SeatHUDGeometry::forMode(GameMode::bombPotPlo5);
    EXPECT_EQ(&h, &SeatHUDGeometry::holdem());
    EXPECT_EQ(&p, &SeatHUDGeometry::plo());
    EXPECT_EQ(p.plateOuter[1][0] - h.plateOuter[1][0], 130);
    EXPECT_EQ(p.nameAnchor[0], 380);
    EXPECT_EQ(p.positionCoin[0], 526);
    EXPECT_EQ(&SeatHUDGeometry::forMode(GameMode::fromWireName("no such mode")), &SeatHUDGeometry::holdem());

    struct Case {
        GameMode mode;
        size_t count;
        float firstX, width;
    };
    for (const Case& c : {Case{GameMode::idle, 2, 186, 90}, Case{GameMode::bombPotPloSingle, 4, 175, 90},
                          Case{GameMode::plo5Double, 5, 175, 72}}) {
        const auto slots = defaultHoleCardSlots(c.mode);
        ASSERT_EQ(slots.size(), c.count);
        EXPECT_EQ(slots[0].x, c.firstX);
        EXPECT_EQ(slots[0].width, c.width);
        for (const auto& slot : slots) EXPECT_EQ(slot.y, -5);
    }
}

TEST(SeatHUDGeometry, NameAndStackFits) {
    const auto& g = SeatHUDGeometry::holdem();
    // Span of the name: 12 right of the avatar circle to 12 left of the plate's edge at row 80.
    const float left = 106.666f + std::sqrt(89.0f * 89.0f - 3.333f * 3.333f) + 12, right = 470 - 12;
    auto fit = fitNameText(100, g);
    EXPECT_FLOAT_EQ(fit.scale, 1);
    EXPECT_NEAR(fit.dx, (left + right) / 2 - 310, 0.01);
    EXPECT_NEAR(fitNameText(300, g).scale, (right - left) / 300, 1e-4);
    EXPECT_FLOAT_EQ(fitNameText(5000, g).scale, 0.72f);

    // The stack box spans 52.5 … 152.5 at its text row.
    fit = fitStackText(60, g);
    EXPECT_EQ(fit, (TextFitResult{0, 1}));
    EXPECT_NEAR(fitStackText(98, g).dx, -1.5f, 0.01);  // on its anchor, kept inside the box
    EXPECT_NEAR(fitStackText(125, g).scale, 0.8f, 1e-5);
    EXPECT_FLOAT_EQ(fitStackText(4000, g).scale, 0.7f);
}

TEST(SeatHUDGeometry, PointsColoursAndInitials) {
    EXPECT_EQ(pointToward({0, 0}, {10, 0}, 7), (LocalPoint{3, 0}));  // 0.3 of the edge
    EXPECT_EQ(pointToward({0, 0}, {100, 0}, 7), (LocalPoint{7, 0}));
    EXPECT_EQ(pointToward({5, 5}, {5, 5}, 7), (LocalPoint{5, 5}));
    const std::vector<std::pair<float, OverlayColor>> stops{{0, {0, 0, 0, 0}}, {0.5f, {1, 1, 1, 1}}, {1, {0, 0, 1, 1}}};
    EXPECT_EQ(gradientColorAt(stops, 0.25f), (OverlayColor{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(gradientColorAt(stops, 2), (OverlayColor{0, 0, 1, 1}));
    EXPECT_EQ(avatarInitial(""), "?");
    EXPECT_EQ(avatarInitial("zoe"), "Z");
    EXPECT_EQ(avatarInitial("Ölaf"), "Ö");
}

TEST(SeatPrimitives, ChamferAndConvexClip) {
    const std::vector<LocalPoint> quad{{150, 50}, {480, 50}, {460, 110}, {130, 110}};
    const auto octagon = chamfered(quad, 7);
    ASSERT_EQ(octagon.size(), 8u);
    EXPECT_NEAR(octagon[1][0], 157, 1e-4);  // top-left corner moved 7 along the top edge
    EXPECT_EQ(chamfered(quad, 0), quad);

    // A strip across the plate keeps only its part inside.
    const auto piece = clipConvex({{400, 40}, {520, 40}, {520, 120}, {400, 120}}, quad);
    ASSERT_GE(piece.size(), 3u);
    for (const auto& p : piece) {
        EXPECT_GE(p[1], 50 - 1e-3);
        EXPECT_LE(p[1], 110 + 1e-3);
        EXPECT_LE(p[0], 480 + 1e-3);
    }
    EXPECT_TRUE(clipConvex({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, quad).empty());
}

}  // namespace
