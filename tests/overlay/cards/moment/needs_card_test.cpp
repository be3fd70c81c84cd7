#include <gtest/gtest.h>

#include <cmath>

#include "overlay/cards/moment/needs_card.h"
#include "overlay/graphics/draw.h"
#include "tests/overlay/board/board_render_fixture.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"
#include "tests/overlay/cards/moment/moment_card_render_fixture.h"

namespace {

using Result = EquityMoments::NeedsResult;

EquityMoments::Needs needsAt(double start) {
    EquityMoments::Needs n;
    n.seat.seatId = 4;
    n.seat.name = "ada lovelace";
    n.cards = {"Ah", "Kh", "10h", "9h", "8h", "7h", "6h", "2h"};
    n.equity = 23;
    n.start = start;
    return n;
}

TEST(NeedsCardLayout, SlidesInAndOut) {
    auto n = needsAt(10);
    n.exitAt = 20;
    const struct {
        double now;
        bool drawn;
        float slide, opacity;
    } cases[] = {
        {9.99, false, 0, 0},          {10, true, -1300, 1},   {10.45, true, 0, 1},       {15, true, 0, 1},
        {20.2, true, -175, 0.9625f}, {20.4, false, 0, 0},    {25, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto f = NeedsCard::frame(n, c.now);
        ASSERT_EQ(f.has_value(), c.drawn) << c.now;
        if (!f) continue;
        EXPECT_NEAR(f->slide, c.slide, 0.01f) << c.now;
        EXPECT_NEAR(f->opacity, c.opacity, 1e-4f) << c.now;
    }
}

TEST(NeedsCardLayout, OutsLieInOneRowUpToEightThenTwo) {
    const struct {
        int i, n;
        float x, y, width;
    } cases[] = {
        {0, 1, 493, 978, 62}, {7, 8, 976, 978, 62},  {0, 9, 486, 958, 48},
        {4, 9, 706, 958, 48}, {5, 9, 486, 1004, 48}, {8, 9, 651, 1004, 48},
    };
    for (const auto& c : cases) {
        const auto slot = NeedsCard::outSlot(c.i, c.n);
        EXPECT_FLOAT_EQ(slot.x, c.x) << c.i << "/" << c.n;
        EXPECT_FLOAT_EQ(slot.y, c.y) << c.i << "/" << c.n;
        EXPECT_FLOAT_EQ(slot.width, c.width) << c.i << "/" << c.n;
    }
}

TEST(NeedsCardLayout, RiverMatchesTheOutWhateverTheTen) {
    const struct {
        const char* out;
        std::optional<std::string> river;
        bool match;
    } cases[] = {
        {"10h", "Th", true},  {"Th", "10h", true}, {"th", " TH ", true}, {"As", "as", true},
        {"10h", "10d", false}, {"As", std::nullopt, false}, {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(NeedsCard::matchesRiver(c.out, c.river), c.match) << c.out;
}

TEST(NeedsCardLayout, FigureRollsToTheResult) {
    auto n = needsAt(0);
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 5), 23);  // pending
    n.resolvedAt = 10;
    n.result = Result::split;
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 9.9), 23);   // not yet resolved
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 10.2), 23);  // the roll starts 0.2 s in
    EXPECT_NEAR(NeedsCard::figureValue(n, 10.425), 36.5, 1e-3);
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 10.65), 50);
    n.result = Result::hit;
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 11), 100);
    n.result = Result::brick;
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 11), 0);
    n.result.reset();  // resolved without a result: rolls to 0
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 11), 0);
    n.equity = 140;  // out of range: clamped while pending
    n.resolvedAt.reset();
    EXPECT_DOUBLE_EQ(NeedsCard::figureValue(n, 11), 100);
}

TEST(RollingFigure, DigitCountsAndRolls) {
    for (auto [v, digits] : std::vector<std::pair<double, int>>{{9.4, 1}, {9.6, 2}, {99.4, 2}, {99.6, 3}, {0, 1}})
        EXPECT_EQ(figureDigitCount(v), digits) << v;
    // 19.2: the units roll between 9 and 0 and the tens have begun to turn (smoothstep of 0.2).
    auto at = rollingDigits(19.2);
    ASSERT_EQ(at.size(), 2u);
    ASSERT_EQ(at[0].size(), 2u);
    EXPECT_EQ(at[0][0].digit, 1);
    EXPECT_NEAR(at[0][0].offset, -0.104f, 1e-4);
    EXPECT_EQ(at[0][1].digit, 2);
    ASSERT_EQ(at[1].size(), 2u);
    EXPECT_EQ(at[1][0].digit, 9);
    EXPECT_NEAR(at[1][0].offset, -0.2f, 1e-5);
    EXPECT_EQ(at[1][1].digit, 0);
    EXPECT_NEAR(at[1][1].offset, 0.8f, 1e-5);
    // 20 stands.
    at = rollingDigits(20);
    ASSERT_EQ(at[0].size(), 1u);
    EXPECT_EQ(at[0][0].digit, 2);
    ASSERT_EQ(at[1].size(), 1u);
    EXPECT_EQ(at[1][0].digit, 0);
    // 19.5: the tens turn half-way (smoothstep of 0.5) while the units pass 9 → 0.
    at = rollingDigits(19.5);
    ASSERT_EQ(at[0].size(), 2u);
    EXPECT_EQ(at[0][0].digit, 1);
    EXPECT_NEAR(at[0][0].offset, -0.5f, 1e-5);
    EXPECT_EQ(at[0][1].digit, 2);
    // 18.7: the tens do not move while the units pass from 8 to 9.
    at = rollingDigits(18.7);
    ASSERT_EQ(at[0].size(), 1u);
    EXPECT_EQ(at[0][0].digit, 1);
    // 100 stands as 1, 0, 0.
    at = rollingDigits(100);
    ASSERT_EQ(at.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(at[size_t(i)].size(), 1u);
        EXPECT_EQ(at[size_t(i)][0].digit, i == 0 ? 1 : 0);
    }
}

class NeedsCardRender : public MomentCardRenderFixture {
protected:
    using MomentCardRenderFixture::render;
    platform::image::BgraImage render(const EquityMoments::Needs& n, double now, float heartbeat,
                                      const std::string& png) {
        return render([&](Draw& d) { needsCard(n, d, heartbeat, now); }, png);
    }
};

TEST_F(NeedsCardRender, PendingHitAndExit) {
    auto n = needsAt(10);
    n.river = "Th";
    // Waiting for the river: the bar, red tab, outs faces and the badge.
    const auto pending = render(n, 11.5, 0.5f, "needs_card_pending.png");
    EXPECT_FALSE(same(pending, 1000, 900)) << "the bar is drawn";
    EXPECT_TRUE(same(pending, 1500, 952)) << "nothing right of the bar";
    EXPECT_TRUE(same(pending, 800, 700)) << "nothing above the bar";
    const auto ace = at(pending, 493, 990);  // first out: the atlas face of Ah
    EXPECT_NEAR(ace[0], 192, 12);
    EXPECT_NEAR(ace[1], 120, 12);
    EXPECT_NEAR(ace[2], 200, 12);
    const auto tab = at(pending, 120, 1015);
    EXPECT_GT(tab[2], tab[1] + 40) << "the name tab is red while pending";
    int bright = 0;  // the figure's white digits inside the badge
    for (int y = 920; y < 980; y += 2)
        for (int x = 1100; x < 1220; x += 2)
            if (at(pending, float(x), float(y))[1] > 200) ++bright;
    EXPECT_GT(bright, 20);

    // At the start the bar still stands 1300 units to the left.
    const auto entering = render(n, 10, 0, "needs_card_entering.png");
    EXPECT_TRUE(same(entering, 1000, 900));

    // A hit on the river: the tab turns green, the river out is lifted whole and the rest fade.
    n.resolvedAt = 13;
    n.result = Result::hit;
    const auto hit = render(n, 14.2, 0, "needs_card_hit.png");
    const auto greenTab = at(hit, 120, 1015);
    EXPECT_GT(greenTab[1], greenTab[2] + 30) << "the name tab is green after a hit";
    const auto lifted = at(hit, 631, 975);  // 10h: rank 8, hearts
    EXPECT_NEAR(lifted[0], 128, 14);
    EXPECT_NEAR(lifted[1], 120, 14);
    EXPECT_NEAR(lifted[2], 200, 14);
    EXPECT_LT(at(hit, 493, 990)[2], ace[2] - 60) << "the outs that did not come fade";

    // Gone 0.4 s after the exit.
    n.exitAt = 15;
    const auto gone = render(n, 15.4, 0, "needs_card_gone.png");
    int differing = 0;
    for (int y = 0; y < 1080; y += 8)
        for (int x = 0; x < 1920; x += 8)
            if (!same(gone, float(x), float(y))) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
