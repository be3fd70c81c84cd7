// The pot bar and the board cards drawn through the real renderer.
#include <gtest/gtest.h>

#include "tests/overlay/board/board_render_fixture.h"

namespace {

using namespace board_test;

RenderState doubleBoardOnTheTurn() {
    RenderState state;
    state.gameMode = "holdem_double";
    state.boards = {{"As", "Kd", "Qh", "Jc"}, {"As", "Kd", "Qh", "2c"}};
    state.pot = 1234;
    state.smallBlind = 5;
    state.bigBlind = 10;
    return state;
}

TEST(PotBarRender, DoubleBoardOnTheTurnShowsBothRowsOnThePlate) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    const RenderState state = doubleBoardOnTheTurn();
    auto image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(state, f); }, "pot_bar_double_turn.png");
    // Board card centres: x 1445 … 1825, rows 893 and 957.4.
    EXPECT_TRUE(near(px(image, 1445, 893), cardColour("As")));
    EXPECT_TRUE(near(px(image, 1730, 893), cardColour("Jc")));
    EXPECT_TRUE(near(px(image, 1730, 950), cardColour("2c")));
    EXPECT_EQ(px(image, 1825, 893)[3], 0) << "no river yet";
    // The plate: opaque and dark under the texts, with POT, the pot and the blinds.
    const auto plate = px(image, 1600, 1045);
    EXPECT_EQ(plate[3], 255);
    EXPECT_GT(whitePixels(image, 1405, 1005, 1480, 1035), 20) << "POT";
    EXPECT_GT(opaquePixels(image, 1700, 1008, 1832, 1032), 200) << "blinds";
}

TEST(PotBarRender, RunItTwiceSingleRowAndEmptyTable) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    RenderState rit;
    rit.gameMode = "holdem";
    rit.runItTwice = true;
    rit.ritSharedCount = 3;
    rit.boards = {{"2d", "3d", "4d", "5d", "6d"}, {"2d", "3d", "4d"}};
    rit.pot = 50;
    auto image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(rit, f); }, "pot_bar_rit_unsplit.png");
    // Before the second run has its own cards: one row halfway between the rows.
    const float middle = (893 + 957.4f) / 2;
    EXPECT_TRUE(near(px(image, 1445, middle), cardColour("2d")));
    EXPECT_TRUE(near(px(image, 1825, middle), cardColour("6d")));

    RenderState empty;
    empty.pot = 0;
    image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(empty, f); }, "pot_bar_empty.png");
    EXPECT_EQ(opaquePixels(image, 0, 0, 1920, 1080), 0) << "no pot and no board: nothing drawn";
}

TEST(PotBarRender, UnknownCodesFlipsGreysAndNoAtlas) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    ScriptedAnimation animation;
    r->animation = &animation;
    RenderState state;
    state.board = {"Xx", "9h", "Td", "", ""};
    state.pot = 99;
    animation.boardFlips[1] = {false, 0.4f, 1.0f, 0.02f, std::nullopt};
    animation.greys[2] = 1.0f;
    animation.bulks[3] = {false, 1, 1, 1, "Ac"};
    auto image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(state, f); }, "pot_bar_flips_greys.png");
    EXPECT_TRUE(near(px(image, 1445, 957.4f), {90, 90, 90})) << "an unknown code shows the back";
    EXPECT_TRUE(near(px(image, 1540, 950), {90, 90, 90})) << "a flip not yet face up";
    const auto td = cardColour("Td");
    const int grey = int((0.299 * td[2] + 0.587 * td[1] + 0.114 * td[0]) * 0.5 + 0.5);
    EXPECT_TRUE(near(px(image, 1635, 950), {grey, grey, grey}, 4)) << "a dead board card";
    EXPECT_TRUE(near(px(image, 1730, 950), cardColour("Ac"))) << "the latched card of a bulk flip";
    EXPECT_EQ(px(image, 1825, 950)[3], 0);

    r->atlas.reset();
    image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(state, f); }, "pot_bar_no_atlas.png");
    const auto& back = SkinTheme::standard().sheet.surfaceCardBack;
    for (float x : {1445.0f, 1825.0f})
        EXPECT_TRUE(near(px(image, x, 950),
                         {int(back.b * 255 + 0.5f), int(back.g * 255 + 0.5f), int(back.r * 255 + 0.5f)}, 8))
            << "every slot a flat back without the atlas, x " << x;
}

TEST(PotBarRender, ExitTransitionSinksAndFadesThePlateOnly) {
    auto r = Renderer::make();
    if (!r) GTEST_SKIP() << "no GPU context";
    ScriptedAnimation animation;
    r->animation = &animation;
    const RenderState state = doubleBoardOnTheTurn();
    animation.barTransition = std::pair<float, float>{40.0f, 0.0f};  // half way down, faded out
    auto image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(state, f); }, "pot_bar_exiting.png");
    EXPECT_TRUE(near(px(image, 1445, 893), cardColour("As"))) << "cards are not moved or faded";
    EXPECT_EQ(px(image, 1360, 1020)[3], 0) << "the plate sank 40 px";
    // Faded out: only the hatch's own fixed 0.6 remains over the sunk plate.
    EXPECT_NEAR(px(image, 1360, 1045)[3], 153, 3);
    EXPECT_GT(whitePixels(image, 1405, 1005, 1480, 1035), 20) << "texts stay in place at full opacity";
}

TEST(PotBarRender, VerticalSurfaceUsesTheTallLayout) {
    auto r = Renderer::make(true);
    if (!r) GTEST_SKIP() << "no GPU context";
    RenderState state;
    state.board = {"Ah", "Kh", "Qh"};
    state.pot = 10;
    auto image = r->render([&](BoardFrame& f) { overlay::board::drawPotBar(state, f); }, "pot_bar_vertical.png");
    ASSERT_EQ(image.width, 1080);
    EXPECT_TRUE(near(px(image, 296, 1515), cardColour("Ah")));
    EXPECT_EQ(px(image, 540 + 122 * 2, 1515)[3], 0);
    EXPECT_EQ(px(image, 600, 1610)[3], 255) << "the plate";
}

}  // namespace
