// Where the outs strips stand on the horizontal canvas: right of each plate
// on the seat rail, following the plate's slides, under the event title when
// they would run into it, and cut by the hand transition's wipe.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/render_state.h"
#include "overlay/animator/animator_state.h"
#include "overlay/graphics/event_title.h"
#include "overlay/graphics/outs_strip_horizontal.h"
#include "overlay/graphics/seat_grids.h"

namespace {

using namespace OutsStrip;

SeatInfo liveSeat(long long id, std::string name = "") {
    SeatInfo s;
    s.seatId = id;
    s.name = name.empty() ? "p" + std::to_string(id) : name;
    s.inHand = true;
    s.cards = {"As", "Kd"};
    return s;
}

OutsTimeline::Strip strip(long long seat, std::vector<std::string> outs, double shownAt, std::int64_t board = 0) {
    OutsTimeline::Strip s;
    s.entry.seat.seatId = seat;
    s.entry.seat.outs = std::move(outs);
    s.entry.boardIndex = board;
    s.entry.street = "flop";
    s.shownAt = shownAt;
    return s;
}

// A landscape frame without glyphs: every plain head is 53 units wide.
struct Frame {
    RenderState state;
    Animator animator;
    Context ctx;
    double now = 50;

    explicit Frame(int seats, std::string mode = "holdem") {
        state.handPhase = "flop";
        state.gameMode = std::move(mode);
        ctx.surfaceSize = {1920, 1080};
        for (int i = 1; i <= seats; ++i) state.seats.push_back(liveSeat(i));
    }
    void outs(long long id, std::vector<std::string> cards) {
        animator.outsTimeline.current[id] = strip(id, std::move(cards), now - 5);
    }
    std::vector<Placed> place() {
        return placeOutsStripsHorizontal(state, ctx, animator.outsTimeline, animator, now);
    }
    SeatRowLayout rail() const {
        return seatRowLayout(int(state.seats.size()), 1920, 1080, twoCardSeatOffset(state), 0, 0);
    }
    float seatY(int index) const {
        const auto r = rail();
        return 4 + twoCardSeatOffset(state) * r.scale + float(index) * (r.rowHeight + r.rowGap);
    }
};

TEST(OutsStripHorizontal, StripStandsRightOfItsPlateByGameModeAndBoard) {
    struct Case {
        const char* mode;
        bool twoBoards;
        float columnX;
    };
    for (const Case c : {Case{"holdem", false, 482}, Case{"plo5_hilo", false, 652}, Case{"holdem_double", true, 482}}) {
        SCOPED_TRACE(c.mode);
        Frame f(3, c.mode);
        if (c.twoBoards) f.state.seats[2].winPercentageBoards = std::vector<double>{40, 60};
        f.outs(1, {"Qh", "Jh"});
        f.outs(3, {"9s"});
        // The needs moment features seat 2: its plate stays on the rail, its strip does not show.
        f.outs(2, {"2c"});
        EquityMoments::Needs needs;
        needs.seat.seatId = 2;
        f.animator.equityMoments.needs = needs;

        const auto placed = f.place();
        ASSERT_EQ(placed.size(), 2u);
        const float Z = f.rail().scale;
        const float rowY = c.twoBoards ? 4 : 39;  // the board-0 row on two boards
        EXPECT_FLOAT_EQ(placed[0].topLeft[0], 8 + c.columnX * Z);
        EXPECT_FLOAT_EQ(placed[0].topLeft[1], f.seatY(0) + (rowY - 24) * Z);
        EXPECT_FLOAT_EQ(placed[1].topLeft[1], f.seatY(2) + (rowY - 24) * Z);
        // Two cards after a 53-unit head: 53 + 10 + 54 + 5 + 54 wide, one row high.
        EXPECT_FLOAT_EQ(placed[0].size[0], 176 * Z);
        EXPECT_FLOAT_EQ(placed[0].size[1], 48 * Z);
        EXPECT_FLOAT_EQ(placed[0].scale, Z);
        EXPECT_FALSE(placed[0].displaced);
        EXPECT_FALSE(placed[0].name);
    }
    {
        // On two boards a seat's board-1 strip sits 49 units below its board-0 strip.
        Frame f(2, "holdem_double");
        f.state.seats[0].winPercentageBoards = std::vector<double>{40, 60};
        auto leaving = strip(1, {"Qh"}, f.now - 5, 0);
        leaving.hiddenAt = f.now - 0.1;
        f.animator.outsTimeline.leaving.push_back(leaving);
        f.animator.outsTimeline.current[1] = strip(1, {"Kh"}, f.now - 1, 1);
        const auto placed = f.place();
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_FLOAT_EQ(placed[1].topLeft[1] - placed[0].topLeft[1], 49 * placed[0].scale);
    }
}

TEST(OutsStripHorizontal, StripFollowsThePlatesSlides) {
    struct Case {
        const char* what;
        std::function<void(Frame&)> setup;
        float offset, opacity;
    };
    const Case cases[] = {
        {"at rest", [](Frame&) {}, 0, 1},
        {"sliding out right, halfway",
         [](Frame& f) {
             f.animator.seatRecord(1).seatExit =
                 SlideOutLeftAnimation{f.now - 0.35, 0.5, 0.1, SlideOutDirection::right};
         },
         120, 0.75f},
        {"sliding out left, halfway",
         [](Frame& f) { f.animator.seatRecord(1).seatExit = SlideOutLeftAnimation{f.now - 0.25, 0.5, 0}; }, -120,
         0.75f},
        {"card-camera hide halfway",
         [](Frame& f) {
             f.animator.cardCamHideTarget = true;
             f.animator.cardCamHideStart = f.now - 0.225;
         },
         -240, 0.5f},
        {"card-camera seats hidden",
         [](Frame& f) {
             f.animator.cardCamHideTarget = true;
             f.animator.cardCamHideStart = f.now - 1;
         },
         -480, 0},
        {"action-on shift", [](Frame& f) { f.animator.seatRecord(1).actionOnTargetTx = 30; }, 30, 1},
        {"bump at its height", [](Frame& f) { f.animator.seatRecord(1).slideRightStart = f.now - 0.4; }, 67, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame f(2);
        f.outs(1, {"Qh"});
        c.setup(f);
        const auto placed = f.place();
        ASSERT_EQ(placed.size(), 1u);
        const float Z = f.rail().scale;
        EXPECT_NEAR(placed[0].topLeft[0], 8 + (482 + c.offset) * Z, 1e-3);
        EXPECT_NEAR(placed[0].opacity, c.opacity, 1e-5);
    }
    {
        // The plate moving on the rail takes the strip with it.
        Frame f(2);
        f.outs(2, {"Qh"});
        auto& seat = f.animator.seatRecord(2);
        seat.displayedOriginYInitialized = seat.displayedScaleInitialized = true;
        seat.repositionStart = f.now - 0.25;
        seat.repositionDuration = 0.5;
        seat.repositionFromY = 100, seat.repositionTargetY = 300;
        seat.repositionFromScale = 0.5f, seat.repositionTargetScale = 0.7f;
        const auto placed = f.place();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_FLOAT_EQ(placed[0].scale, 0.6f);
        EXPECT_FLOAT_EQ(placed[0].topLeft[1], 200 + 15 * 0.6f);
    }
    {
        // A folded seat keeps its strip while it slides out; after the exit both are gone.
        Frame f(2);
        f.state.seats[0].inHand = false;
        f.outs(1, {"Qh"});
        f.animator.seatRecord(1).seatExit = SlideOutLeftAnimation{f.now - 0.25, 0.5, 0};
        EXPECT_EQ(f.place().size(), 1u);
        f.animator.seatRecord(1).seatExit->startTime = f.now - 0.6;
        EXPECT_TRUE(f.place().empty());
    }
}

TEST(OutsStripHorizontal, HandTransitionCutsTheStrips) {
    struct Case {
        const char* what;
        std::optional<StingerKind> stinger;
        HandTransitionAnimation::Direction direction;
        double elapsed;
        bool demo, shown;
    };
    using D = HandTransitionAnimation::Direction;
    const Case cases[] = {
        {"to the break, before the wipe's cut", StingerKind::wipe, D::toBreak, 0.39, false, true},
        {"to the break, after the wipe's cut", StingerKind::wipe, D::toBreak, 0.41, false, false},
        {"to live, before the cut", StingerKind::supernova, D::toLive, 1.8, false, false},
        {"to live, after the cut", StingerKind::supernova, D::toLive, 1.9, false, true},
        {"a demo cuts nothing", StingerKind::push, D::toBreak, 0.6, true, true},
        {"over", StingerKind::signature, D::toBreak, 0.51, false, true},
        {"plain band not yet at the strip", std::nullopt, D::toBreak, 0.0, false, true},
        {"plain band past the strip", std::nullopt, D::toBreak, 0.6, false, false},
        {"plain band over", std::nullopt, D::toBreak, 0.66, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame f(1);
        f.outs(1, {"Qh"});
        f.animator.handTransition = HandTransitionAnimation{f.now - c.elapsed, c.direction, c.stinger, c.demo};
        EXPECT_EQ(f.place().size(), c.shown ? 1u : 0u);
    }
    // Until the cut, a transition toward the break keeps the seats it holds on
    // the rail, and their strips with them.
    Frame f(1);
    f.outs(1, {"Qh"});
    f.outs(5, {"Kh"});
    f.animator.wipeHeldSeats = {liveSeat(5)};
    f.animator.handTransition = HandTransitionAnimation{f.now - 0.3, D::toBreak, StingerKind::wipe, false};
    const auto placed = f.place();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1].strip.entry.seat.seatId, 5);
    const auto rail = seatRowLayout(2, 1920, 1080, 0, 0, 0);
    EXPECT_FLOAT_EQ(placed[1].topLeft[1], 4 + rail.rowHeight + rail.rowGap + 15 * rail.scale);
}

TEST(OutsStripHorizontal, StripsUnderTheTitleStackAndNameTheirPlayer) {
    Frame f(9);
    f.state.tournamentEnabled = f.state.tournamentTitleEnabled = true;
    f.state.tournamentName = "Sunday Major";
    const auto title = EventTitle::footprint(f.state, false);
    ASSERT_TRUE(title);
    const std::vector<std::string> many{"2c", "3c", "4c", "5c", "6c", "7c", "8c", "9c"};
    // Seat 1's old strip still leaving and its new one, then seats 2 and 8.
    auto leaving = strip(1, many, f.now - 5);
    leaving.hiddenAt = f.now - 0.1;
    f.animator.outsTimeline.leaving.push_back(leaving);
    for (int id : {1, 2, 8}) f.outs(id, many);

    const float Z = f.rail().scale, limit = title->bottom + 8;
    // Seat 1's strips stand in the title's band; seat 2's just below its limit.
    ASSERT_LT(f.seatY(0) + 15 * Z, limit);
    ASSERT_GT(f.seatY(1) + 15 * Z, limit);
    ASSERT_LT(f.seatY(1) + 15 * Z, limit + 48 * Z + 6 * Z);

    const auto placed = f.place();
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_TRUE(placed[0].displaced);
    EXPECT_TRUE(placed[1].displaced);
    EXPECT_FALSE(placed[2].displaced);
    EXPECT_FALSE(placed[3].displaced);
    EXPECT_EQ(placed[0].name, "p1");
    EXPECT_EQ(placed[1].name, "p1");
    EXPECT_FALSE(placed[2].name);
    // The named head is wider than the plain one only once its glyph is cached.
    EXPECT_FLOAT_EQ(placed[0].size[0], placed[2].size[0]);
    // The stack starts under the title, clears seat 2's strip that stays in
    // place, and keeps 6 units between its own strips.
    const float seat2Top = f.seatY(1) + 15 * Z, height = 48 * Z;
    EXPECT_FLOAT_EQ(placed[2].topLeft[1], seat2Top);
    EXPECT_FLOAT_EQ(placed[0].topLeft[1], seat2Top + height + 6 * Z);
    EXPECT_FLOAT_EQ(placed[1].topLeft[1], placed[0].topLeft[1] + height + 6 * Z);
    EXPECT_FLOAT_EQ(placed[3].topLeft[1], f.seatY(7) + 15 * Z);
    for (const auto& p : placed) EXPECT_FLOAT_EQ(p.topLeft[0], 8 + 482 * Z);  // x stays beside the plate

    // Without a title nothing moves.
    f.state.tournamentEnabled = false;
    for (const auto& p : f.place()) EXPECT_FALSE(p.displaced);
}

}  // namespace
