#include "overlay/graphics/seat_grids.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/render_state.h"
#include "overlay/graphics/draw.h"

namespace {

TEST(SeatGrids, MomentColumns) {
    struct Case {
        int seats;
        const char* mode;
        float lead, scale, top, rowHeight, rowGap, left, right;
    } cases[] = {
        {6, "holdem", 0, 1, 152.4f, 220, 8.8f, 70, 550},
        {9, "plo", 0, 725 / 1135.2f, 105, 220 * 725 / 1135.2f, 0.04f * 220 * 725 / 1135.2f, 544 - 640 * 725 / 1135.2f - 8,
         544},
        {2, "holdem", 0, 1, 610, 220, 17.6f, 70, 550},
        {0, "holdem", 0, 1, 610, 220, 17.6f, 70, 550},  // no seats: one row
        {2, "bomb_pot", 0, 1, 610, 220, 17.6f, 70, 550},
        {2, "nonsense", 0, 1, 610, 220, 17.6f, 70, 550},
        {2, "holdem", 600, 1, 705, 220, 17.6f, 70, 550},  // a tall lead pushes the rows down past 830
    };
    for (const auto& c : cases) {
        const auto l = momentColumnsLayout(c.seats, c.mode, c.lead);
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.seats));
        EXPECT_NEAR(l.scale, c.scale, 1e-4);
        EXPECT_NEAR(l.top, c.top, 1e-3);
        EXPECT_NEAR(l.rowHeight, c.rowHeight, 1e-3);
        EXPECT_NEAR(l.rowGap, c.rowGap, 1e-3);
        EXPECT_NEAR(l.leftColumnX, c.left, 1e-3);
        EXPECT_NEAR(l.rightColumnX, c.right, 1e-3);
    }
}

TEST(SeatGrids, SeatRail) {
    auto nine = seatRowLayout(9, 1920, 1080, 0, 0, 0);  // limited by the height
    EXPECT_NEAR(nine.scale, 1080 / 2015.2f, 1e-5);
    EXPECT_NEAR(nine.rowGap, 0.02f * 220 * nine.scale, 1e-4);
    EXPECT_FLOAT_EQ(nine.firstRowY, 4);
    auto three = seatRowLayout(3, 1920, 1080, 0, 0, 0);  // limited by the width
    EXPECT_NEAR(three.scale, 0.2f * 1920 / 460, 1e-5);
    EXPECT_NEAR(three.rowGap, 0.06f * three.rowHeight, 1e-4);
    // Margins scale with the canvas height; the lead stands above the first plate.
    auto margins = seatRowLayout(4, 3840, 2160, 25, 100, 60);
    const float room = 2160 - 160 * 2, span = 25 + 220 * (3 * 0.06f + 4);
    EXPECT_NEAR(margins.scale, std::min(0.2f * 3840 / 460, room / span), 1e-5);
    EXPECT_NEAR(margins.firstRowY, 200 + 4 + 25 * margins.scale, 1e-3);
    auto tall = seatRowLayout(4, 3840, 1080, 25, 100, 60);  // limited by the room between the margins
    EXPECT_NEAR(tall.scale, (1080 - 160) / span, 1e-5);
    // A single seat and no seat lay out alike; a room below 1 counts as 1.
    EXPECT_FLOAT_EQ(seatRowLayout(0, 1920, 1080, 0, 0, 0).scale, seatRowLayout(1, 1920, 1080, 0, 0, 0).scale);
    EXPECT_NEAR(seatRowLayout(1, 1920, 1080, 0, 2000, 0).scale, 1 / 220.0f, 1e-7);
}

SeatInfo inHand(long long id) {
    SeatInfo s;
    s.seatId = id;
    s.inHand = true;
    s.handIsLive = true;
    s.hasNoCamera = false;
    return s;
}

TEST(SeatGrids, TwoCardLeadAndRailHeight) {
    RenderState st;
    SeatInfo two = inHand(1);
    two.winPercentageBoards = std::vector<double>{40, 60};
    st.seats = {two};
    EXPECT_EQ(twoCardSeatOffset(st), 25);
    st.seats[0].inHand = false;  // folded
    EXPECT_EQ(twoCardSeatOffset(st), 0);
    st.seats[0].winPercentageBoards = std::vector<double>{40, 60, 0};
    st.seats[0].inHand = true;
    EXPECT_EQ(twoCardSeatOffset(st), 0);

    Draw d;
    d.size = {1920, 1080};
    d.s = 1;
    RenderState rail;
    SeatInfo cards = inHand(1);
    cards.cards = {"As", "Kd"};
    rail.seats = {cards};
    EXPECT_NEAR(seatRailHeight(rail, d, 0), 4 + 220 * (0.2f * 1920 / 460), 1e-3);  // 187.65
    EXPECT_NEAR(seatRailHeight(rail, d, 0), 187.65f, 0.01f);
    EXPECT_EQ(seatRailHeight(rail, d, 300), 0);  // the card stands beside the rail
    d.size = {3840, 2160};
    d.s = 2;
    EXPECT_NEAR(seatRailHeight(rail, d, 0), 2 + 183.65f, 0.01f);  // design points; the 4-pixel inset stays pixels

    // Blinds, posts and straddles without cards do not count; a voluntary action does.
    d.size = {1920, 1080};
    d.s = 1;
    RenderState blinds;
    for (const char* action : {"POST BLIND 100", "post", "POST ANTE", "Straddle 400", ""}) {
        SeatInfo s = inHand(2);
        s.lastAction = action;
        blinds.seats.push_back(s);
    }
    EXPECT_EQ(seatRailHeight(blinds, d, 0), 0);
    blinds.seats[4].actedEarlierThisHand = true;
    EXPECT_NEAR(seatRailHeight(blinds, d, 0), 187.65f, 0.01f);
    // Without a camera a seat counts only when it may show without one.
    RenderState camera;
    SeatInfo noCamera = inHand(3);
    noCamera.hasNoCamera = true;
    noCamera.showsWithoutCamera = false;
    noCamera.lastAction = "RAISE 300";
    camera.seats = {noCamera};
    EXPECT_EQ(seatRailHeight(camera, d, 0), 0);
    camera.seats[0].showsWithoutCamera = true;
    EXPECT_GT(seatRailHeight(camera, d, 0), 0);

    // Six live seats switch the gap factor to 0.02: the rail is height-limited.
    RenderState six;
    for (int i = 0; i < 6; ++i) six.seats.push_back(cards);
    const float h = 1080 / (6 + 5 * 0.02f) / 220, plate = 220 * h;
    EXPECT_NEAR(seatRailHeight(six, d, 0), 4 + 6 * plate + 5 * 0.02f * plate, 1e-2);
}

}  // namespace
