#include <gtest/gtest.h>

#include "core/model/render_state.h"
#include "overlay/cards/stats/stats_placement.h"
#include "overlay/cards/stats/stats_popup_layout.h"
#include "overlay/moments/row_scales.h"
#include "overlay/story/story_card_size.h"

namespace {

RenderState withSeats(int count) {
    RenderState state;
    for (int i = 0; i < count; ++i) {
        SeatInfo s;
        s.seatId = i + 1, s.name = "P" + std::to_string(i), s.stack = 100;
        state.seats.push_back(s);
    }
    return state;
}

// Height always follows the rows.
void expectConsistentHeight(const StatsPopupLayout& l) {
    EXPECT_FLOAT_EQ(l.frame.height, float(l.rows) * l.rowHeight + l.headerHeight + l.bottomGap + 4 * l.scale);
}

TEST(StatsPopupLayout, TemplatesAndStatsKinds) {
    RenderState state;
    const auto vpip = StatsPopup::layout("vpip", state, false, false);
    EXPECT_EQ(vpip.frame, (LayoutRect{1390, 60, 480, 360}));
    EXPECT_EQ(vpip.rows, 5);
    EXPECT_EQ(StatsPopup::layout("vpip", state, true, false).frame, (LayoutRect{300, 1460, 480, 360}));

    const auto chips = StatsPopup::layout("chip_counts", withSeats(12), false, false);
    EXPECT_EQ(chips.frame, (LayoutRect{1310, 60, 560, 678}));
    EXPECT_EQ(chips.rows, 10);
    expectConsistentHeight(chips);
    EXPECT_EQ(StatsPopup::layout("chip_counts", withSeats(2), true, false).frame, (LayoutRect{260, 1460, 560, 398}));

    state.sportsMode = true;
    const auto pot = StatsPopup::layout("biggest_pot", state, false, false);
    EXPECT_EQ(pot.frame, (LayoutRect{1220, 60, 650, 248}));
    EXPECT_EQ(pot.rows, 3);
    EXPECT_TRUE(pot.sportsWide);
    EXPECT_EQ(StatsPopup::layout("biggest_pot", state, true, false).frame, (LayoutRect{300, 1460, 480, 360}));

    const auto leaders = StatsPopup::layout("leaders", state, false, true);
    EXPECT_FLOAT_EQ(leaders.frame.width, 1.84f * 360);  // ≈ 662.4
    EXPECT_FLOAT_EQ(StatsPopup::layout("leaders", state, false, false).frame.width, 480);
    EXPECT_FALSE(StatsPopup::layout("leaders", state, true, true).sportsWide);
}

TEST(StatsPopupLayout, StoryKinds) {
    RenderState state;
    EXPECT_EQ(StatsPopup::layout("bluff", state, false, false).frame, (LayoutRect{1390, 60, 480, 360}));
    EXPECT_EQ(StatsPopup::layout("ranges", state, false, false).frame, (LayoutRect{1310, 60, 560, 360}));
    EXPECT_EQ(StatsPopup::layout("ranges", state, true, false).frame, (LayoutRect{260, 1460, 560, 360}));
    // Outside the sports look a fixed-size kind keeps the usual size.
    EXPECT_EQ(StatsPopup::layout("hindsight", state, false, false).frame, (LayoutRect{1390, 60, 480, 360}));

    state.sportsMode = true;
    const auto hindsight = StatsPopup::layout("hindsight", state, false, false);
    EXPECT_EQ(hindsight.frame, (LayoutRect{1390 - 228, 60, 708, 298}));
    EXPECT_EQ(hindsight.rows, 5);
    EXPECT_EQ(StatsPopup::layout("hindsight", state, true, false).frame, (LayoutRect{300 - 114, 1460, 708, 298}));
    EXPECT_EQ(StatsPopup::layout("hand_of_the_night", state, true, false).frame.width, 762);
    // On portrait only hindsight and the hand of the night keep their fixed size.
    EXPECT_EQ(StatsPopup::layout("equity_swing", state, true, false).frame, (LayoutRect{300, 1460, 480, 360}));
    EXPECT_EQ(StatsPopup::layout("equity_swing", state, false, false).frame, (LayoutRect{1390 - 230, 60, 710, 248}));
    EXPECT_EQ(StatsPopup::layout("bluff", state, true, false).frame, (LayoutRect{300, 1460, 480, 360}));

    EXPECT_TRUE(StatsPopup::isStoryKind("stacks_bb"));
    EXPECT_FALSE(StatsPopup::isStoryKind("chip_counts"));
    EXPECT_FALSE(StatsPopup::isStoryKind("in_the_money"));
    EXPECT_EQ(storyCardWidth("player_bio"), 560);
    EXPECT_EQ(storyCardWidth("player_bio", true), 640);
    EXPECT_EQ(storyCardWidth("bluff", true), 480);
}

TEST(StatsPopupLayout, WithRowsAndScaled) {
    StatsPopupLayout anchored = StatsPopupLayout::landscapeTemplate();
    anchored.bottomAnchored = true;
    const auto taller = anchored.withRows(7);
    EXPECT_EQ(taller.frame, (LayoutRect{1390, 60 - 112, 480, 472}));
    EXPECT_EQ(StatsPopupLayout::landscapeTemplate().withRows(7).frame.y, 60);

    const auto half = StatsPopupLayout::landscapeTemplate().scaled(0.5f, {10, 20});
    EXPECT_EQ(half.frame, (LayoutRect{10, 20, 240, 180}));
    EXPECT_EQ(half.cornerRadius, 13);
    EXPECT_EQ(half.metricsA, (std::array<float, 4>{6, 16, 13, 55}));
    EXPECT_EQ(half.secondaryFontSizes, (std::array<double, 2>{16, 9}));
    EXPECT_EQ(half.titleFontSize, 17);
    EXPECT_EQ(half.scale, 0.5f);
    EXPECT_EQ(half.headerSlantDegrees, 12);
    EXPECT_EQ(half.barSlantDegrees, -15);
    expectConsistentHeight(half.withRows(6));
}

TEST(StatsPlacement, StackedGroups) {
    const auto& land = StatsPopupLayout::landscapeTemplate();
    // Two cards squeezed to end at the limit.
    auto second = StatsPopup::place(land, false, 1, 2, {360, 248}, {}, 1920, 1080, 500, {});
    EXPECT_NEAR(second.scale, 440.0f / 632, 1e-6);
    EXPECT_EQ(second.x, 1390);
    EXPECT_EQ(second.y, 327);  // 60 + 384 × 0.696, rounded
    // Room to spare: full size; missing heights take the layout's own.
    auto third = StatsPopup::place(land, false, 2, 3, {100}, {}, 1920, 1080, 5000, {});
    EXPECT_EQ(third, (StatsPlacement{1, 1390, 60 + 100 + 360 + 48}));
    // A limit above the stack's top never mirrors the card.
    EXPECT_EQ(StatsPopup::place(land, false, 0, 1, {360}, {}, 1920, 1080, 10, {}).scale, 0);

    const auto& port = StatsPopupLayout::portraitTemplate();
    // Grows upwards from the template's bottom edge (1820).
    auto top = StatsPopup::place(port, false, 0, 2, {360, 360}, {}, 1080, 1920, 0, {});
    EXPECT_EQ(top, (StatsPlacement{1, 300, 1820 - 744}));
    auto bottom = StatsPopup::place(port, false, 1, 2, {360, 360}, {}, 1080, 1920, 0, {});
    EXPECT_EQ(bottom.y, 1820 - 360);
    auto squeezed = StatsPopup::place(port, false, 0, 6, std::vector<float>(6, 360), {}, 1080, 1920, 0, {});
    EXPECT_NEAR(squeezed.scale, 1790.0f / (6 * 360 + 5 * 24), 1e-6);
    EXPECT_EQ(squeezed.y, 30);
}

TEST(StatsPlacement, CentredSingleCard) {
    const auto& land = StatsPopupLayout::landscapeTemplate();
    EXPECT_EQ(StatsPopup::place(land, true, 0, 1, {}, {}, 1920, 1080, 0, {}), (StatsPlacement{2, 480, 180}));

    // Margins: room 1080 − 200 − 100 = 780, scale 2, kept inside the margins.
    EXPECT_EQ(StatsPopup::place(land, true, 0, 1, {}, {}, 1920, 1080, 0, {200, 100, 0, 0}),
              (StatsPlacement{2, 480, 230}));
    // The lower alternative top is taken only while the card stays narrow.
    // 480 × 680/360 ≈ 907 fits 0.44 × 2400 = 1056: the alternative top and its room are used.
    auto alt = StatsPopup::place(land, true, 0, 1, {}, {}, 2400, 1080, 0, {400, 100, 0, 300});
    EXPECT_NEAR(alt.scale, 680.0f / 360, 1e-6);
    EXPECT_EQ(alt.y, 300);
    // On 1920 (0.44 × W = 844.8) it would be too wide: the top margin stays.
    auto noAlt = StatsPopup::place(land, true, 0, 1, {}, {}, 1920, 1080, 0, {400, 100, 0, 300});
    EXPECT_NEAR(noAlt.scale, 580.0f / 360, 1e-6);
    EXPECT_EQ(noAlt.y, 400);

    RenderState sports;
    sports.sportsMode = true;
    const auto wide = StatsPopup::layout("leaders", sports, false, true);
    auto p = StatsPopup::place(wide, true, 0, 1, {}, {}, 1920, 1080, 0, {});
    const float room = 1080 - 2 * 64.8f;
    EXPECT_NEAR(p.scale, std::min(0.92f * 1920 / wide.frame.width, room / 360), 1e-5);
    EXPECT_EQ(p.y, std::round(64.8f + (room - 360 * p.scale) / 2));

    // Portrait surface: min(2.07, 4.9, 2).
    auto portrait = StatsPopup::place(StatsPopupLayout::portraitTemplate(), true, 0, 1, {}, {}, 1080, 1920, 0, {});
    EXPECT_EQ(portrait.scale, 2);
    EXPECT_EQ(portrait.x, std::round((1080 - 480 * portrait.scale) / 2));
}

TEST(StatsPlacement, CentredRowAndColumn) {
    const auto& land = StatsPopupLayout::landscapeTemplate();
    // Two equal cards at the largest scale 1.5: a row 1500 wide, centred.
    auto first = StatsPopup::place(land, true, 0, 2, {360, 360}, {480, 480}, 1920, 1080, 0, {});
    auto second = StatsPopup::place(land, true, 1, 2, {360, 360}, {480, 480}, 1920, 1080, 0, {});
    EXPECT_EQ(first, (StatsPlacement{1.5f, 210, 270}));
    EXPECT_EQ(second, (StatsPlacement{1.5f, 210 + 720 + 60, 270}));
    // Three cards overflow 0.92 × 1920: the row shrinks to exactly that width.
    const float s = 1.5f * (0.92f * 1920 - 120) / 2160;
    auto middle = StatsPopup::place(land, true, 1, 3, {360, 360, 360}, {480, 480, 480}, 1920, 1080, 0, {});
    EXPECT_NEAR(middle.scale, s, 1e-5);
    EXPECT_EQ(middle.x, std::round(76.8f + 60 + 480 * s));
    // With margins the row sits between rowTop and the bottom margin.
    auto margined = StatsPopup::place(land, true, 0, 2, {360, 360}, {480, 480}, 1920, 1080, 0, {100, 300, 200, 0});
    EXPECT_EQ(margined.y, std::round(std::min(200 + (1080 - (200 + 540)) / 2.0f, 1080 - 300 - 540.0f)));

    // A shorter card is centred on the row's height.
    auto shortCard = StatsPopup::place(land, true, 1, 2, {360, 248}, {480, 650}, 1920, 1080, 0, {});
    auto tallCard = StatsPopup::place(land, true, 0, 2, {360, 248}, {480, 650}, 1920, 1080, 0, {});
    EXPECT_GT(shortCard.scale, tallCard.scale);
    EXPECT_LE(shortCard.scale, 1.4f * tallCard.scale + 1e-6f);

    // Portrait column: three cards stacked, centred.
    const auto& port = StatsPopupLayout::portraitTemplate();
    const float column = 3 * 360 + 2 * 60;
    const float cs = std::min({0.92f * 1920 / column, 0.92f * 1080 / 480, 1.6f});
    auto c0 = StatsPopup::place(port, true, 0, 3, {360, 360, 360}, {}, 1080, 1920, 0, {});
    auto c2 = StatsPopup::place(port, true, 2, 3, {360, 360, 360}, {}, 1080, 1920, 0, {});
    EXPECT_NEAR(c0.scale, cs, 1e-5);
    EXPECT_EQ(c0.y, std::round((1920 - column * cs) / 2));
    EXPECT_EQ(c2.y, std::round((1920 - column * cs) / 2 + 840 * cs));
    EXPECT_EQ(c0.x, c2.x);
}

TEST(RowScales, EvensOutAndFitsTheRow) {
    // Unbounded width: the short card grows to the tallest height, capped at 1.4 × smallest.
    auto scales = rowScales({{480, 360}, {480, 180}}, 1.5f, 10000, 600, 60);
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_FLOAT_EQ(scales[0], 1.5f);
    EXPECT_FLOAT_EQ(scales[1], 2.1f);  // 1.4 × 1.5, not 3
    // The room bounds every card.
    scales = rowScales({{100, 400}, {100, 100}}, 5, 10000, 200, 0);
    EXPECT_FLOAT_EQ(scales[0], 0.5f);
    EXPECT_FLOAT_EQ(scales[1], 0.7f);
    // A narrow row shrinks all scales together.
    scales = rowScales({{500, 100}, {500, 100}}, 1, 560, 1000, 60);
    EXPECT_FLOAT_EQ(scales[0], 0.5f);
    EXPECT_FLOAT_EQ(scales[1], 0.5f);
    EXPECT_TRUE(rowScales({}, 1, 100, 100, 0).empty());
    // Degenerate heights never give NaN.
    scales = rowScales({{100, 0}, {100, 1}}, 1.5f, 1000, 500, 10);
    for (float v : scales) EXPECT_FLOAT_EQ(v, 1.5f);
}

TEST(StatsStackHelpers, OffsetsAndPadding) {
    EXPECT_EQ(stackedOffset(0, {360, 248}, 24), 0);
    EXPECT_EQ(stackedOffset(1, {360, 248}, 24), 384);
    EXPECT_EQ(stackedLength({360, 248}, 24), 632);
    EXPECT_EQ(stackedLength({}, 24), 0);
    EXPECT_EQ(padValues({1, 2, 3}, 2, 9), (std::vector<float>{1, 2}));
    EXPECT_EQ(padValues({1}, 3, 9), (std::vector<float>{1, 9, 9}));
    EXPECT_EQ(padValues({}, 0, 9), (std::vector<float>{9}));
    EXPECT_EQ(scaledHeights({{1, 10}, {1, 20}, {1, 30}}, {2, 0.5f}), (std::vector<float>{20, 10}));
}

TEST(BoardTopY, AboveTheBoardPerCanvas) {
    for (auto [mode, W, H] : {std::tuple{GameMode(GameMode::holdem), 1920.0f, 1080.0f},
                              std::tuple{GameMode(GameMode::ploDouble), 1920.0f, 1080.0f},
                              std::tuple{GameMode(GameMode::holdem), 1080.0f, 1920.0f}}) {
        const VariantLayout v = VariantLayout::make(mode, W, H);
        ASSERT_FALSE(v.boardCardOrigins.empty());
        float top = v.boardCardOrigins[0].y;
        for (auto& o : v.boardCardOrigins) top = std::min(top, o.y);
        EXPECT_EQ(boardTopY(mode, W, H), top - 30);
        EXPECT_GT(boardTopY(mode, W, H), StatsPopupLayout::landscapeTemplate().frame.y);
    }
}

}  // namespace
