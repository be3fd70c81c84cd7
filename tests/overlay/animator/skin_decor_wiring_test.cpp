// The animator's skin decorations: made at creation on the injected wall
// clock, kept in step with the surface, told of pot rises and folds.
#include <gtest/gtest.h>

#include "overlay/animator/animator_state.h"
#include "overlay/board/animator_view.h"

namespace {

SeatInfo seat(std::int64_t id) {
    SeatInfo s;
    s.seatId = id;
    s.name = "P" + std::to_string(id);
    s.inHand = true;
    s.cards = {"As", "Kd"};
    s.handIsLive = true;
    s.stack = 1000;
    return s;
}

RenderState hand(OverlaySkin skin, double pot = 0) {
    RenderState s;
    s.skin = skin;
    s.handPhase = "flop";
    s.pot = pot;
    s.seats = {seat(1), seat(2)};
    return s;
}

AnimatorLinks wallClock(double at) {
    AnimatorLinks links;
    links.absoluteNow = [at] { return at; };
    return links;
}

HalloweenDecor& halloweenOf(const Animator& a) {
    auto* decor = dynamic_cast<HalloweenDecor*>(a.decorForSkin(OverlaySkin::halloween));
    EXPECT_TRUE(decor);
    return *decor;
}

}  // namespace

TEST(AnimatorSkinDecor, OneHalloweenDecorOnTheWallClockAndNoneForStandard) {
    Animator a(wallClock(812345.5));
    EXPECT_EQ(a.decorForSkin(OverlaySkin::standard), nullptr);
    auto& decor = halloweenOf(a);
    EXPECT_DOUBLE_EQ(decor.clockOrigin, 812345.5);
    EXPECT_FLOAT_EQ(decor.surfaceWidth, 1920);
    EXPECT_FALSE(decor.surfaceIsVertical);
}

TEST(AnimatorSkinDecor, SurfaceFollowsEveryFrame) {
    struct Case {
        float width, height;
        bool vertical;
    };
    Animator a(wallClock(0));
    double now = 1;
    for (const Case c : {Case{1080, 1920, true}, Case{1920, 1080, false}, Case{1000, 1000, false}}) {
        a.advanceFrame(hand(OverlaySkin::standard), now += 0.1, c.width, c.height);
        EXPECT_EQ(halloweenOf(a).surfaceIsVertical, c.vertical) << c.width;
        EXPECT_FLOAT_EQ(halloweenOf(a).surfaceWidth, c.width);
    }
}

TEST(AnimatorSkinDecor, PotGrowthIsNotedOnlyForARiseUnderHalloween) {
    struct Step {
        OverlaySkin skin;
        double pot;
        std::optional<double> grewAt;  // after the step
    };
    Animator a(wallClock(0));
    double now = 10;
    for (const Step s : {Step{OverlaySkin::halloween, 0, {}}, Step{OverlaySkin::standard, 40, {}},
                         Step{OverlaySkin::halloween, 30, {}}, Step{OverlaySkin::halloween, 30, {}},
                         Step{OverlaySkin::halloween, 60, 14}}) {
        a.advanceFrame(hand(s.skin, s.pot), now, 1920, 1080);
        EXPECT_EQ(halloweenOf(a).potGrewAt, s.grewAt) << now;
        now += 1;
    }
}

TEST(AnimatorSkinDecor, FoldRaisesAGhostFromAFreshAnchor) {
    struct Case {
        const char* name;
        OverlaySkin skin;
        double anchorAge;
        bool cardCamHidden;
        bool ghost;
    };
    for (const Case c : {Case{"halloween", OverlaySkin::halloween, 0.5, false, true},
                         Case{"stale anchor", OverlaySkin::halloween, 1.5, false, false},
                         Case{"card cameras hidden", OverlaySkin::halloween, 0.5, true, false},
                         Case{"standard skin", OverlaySkin::standard, 0.5, false, false}}) {
        Animator a(wallClock(0));
        auto s = hand(c.skin);
        s.cardCamSeatsHidden = c.cardCamHidden;
        a.advanceFrame(s, 20, 1920, 1080);
        // As the seat drawing notes it.
        overlay::board::AnimatorBoardAnimation(a).storeSeatAnchor(1, {300, 400}, 1, 21 - c.anchorAge);
        s.seats[0].cards.clear();
        s.seats[0].inHand = false;
        a.advanceFrame(s, 21, 1920, 1080);
        const auto& ghosts = halloweenOf(a).foldGhosts;
        ASSERT_EQ(ghosts.size(), c.ghost ? 1u : 0u) << c.name;
        if (c.ghost) {
            EXPECT_EQ(ghosts[0].seatId, 1);
            EXPECT_DOUBLE_EQ(ghosts[0].start, 21);
        }
    }
}
