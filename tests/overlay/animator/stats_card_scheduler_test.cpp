#include <gtest/gtest.h>

#include "core/model/story_cards.h"
#include "overlay/animator/animator_state.h"
#include "overlay/animator/stats_card_kinds.h"
#include "overlay/animator/stats_card_scheduler.h"
#include "overlay/cards/stats/stats_card_needs.h"

namespace {
using Kinds = std::vector<std::string>;

// A table with VPIP rows, two seated stacks, and a payload whose leaders and
// bluff story are present.
RenderState tableWithData(std::function<void(StatsCardsPayload&)> edit = nullptr) {
    RenderState s;
    s.vpipData = {{"ANN", 10, 4}};
    SeatInfo seat;
    seat.name = "ANN";
    seat.stack = 500;
    s.seats = {seat};
    StatsCardsPayload p;
    p.leaders = std::vector<StatsCardLeader>{{"ANN", 20, 3}};
    p.story.bluff = StoryBluff{};
    if (edit) edit(p);
    s.storedStats.box = StatsStorage::make(std::move(p));
    return s;
}

RenderState withLayout(RenderState s, Kinds left, Kinds right, bool custom = true) {
    StatsLayoutRender layout;
    layout.mode = custom ? StatsLayoutRender::Mode::custom : StatsLayoutRender::Mode::automatic;
    layout.left = std::move(left);
    layout.right = std::move(right);
    s.statsLayout = layout;
    return s;
}

StatsCardShow show(std::string card, double showAt, int slot = 0, bool manual = false) {
    StatsCardShow s;
    s.card = std::move(card);
    s.showAt = showAt;
    s.slot = s.slotWas = slot;
    s.manual = manual;
    return s;
}
}  // namespace

TEST(StatsCardKinds, DataLayoutAndUniqueness) {
    EXPECT_EQ(statsCardKinds().size(), 36u);
    EXPECT_EQ(storyCardKinds().size(), 32u);
    EXPECT_EQ(storyCardKinds().front(), "bluff");

    RenderState bare;
    bare.vpipData = {{"ANN", 1, 1}};
    for (const char* kind : {"bluff", "leaders", "biggest_pot", "hand_of_night", "chip_counts", "vpipp"})
        EXPECT_FALSE(statsCardHasData(kind, bare)) << kind;
    EXPECT_TRUE(statsCardHasData("vpip", bare));

    auto s = tableWithData([](StatsCardsPayload& p) { p.story.goodFold = StoryGoodFold{}; });
    for (const char* kind : {"vpip", "leaders", "chip_counts", "bluff", "best_fold"})
        EXPECT_TRUE(statsCardHasData(kind, s)) << kind;
    EXPECT_FALSE(statsCardHasData("good_fold", s));
    EXPECT_FALSE(statsCardHasData("leaders", tableWithData([](StatsCardsPayload& p) { p.leaders.emplace(); })));
    s.seats[0].stack = 0;  // nobody with chips: no chip-count rows
    EXPECT_FALSE(statsCardHasData("chip_counts", s));
    s.seats[0].stack = 500;

    // Custom layout: only listed kinds; no layout: the locked list.
    auto custom = withLayout(s, {"vpip"}, {"bluff"});
    EXPECT_TRUE(statsCardAllowed("bluff", custom));
    EXPECT_FALSE(statsCardAllowed("leaders", custom));  // locked, but not in the layout
    EXPECT_TRUE(statsCardAllowed("bluff", withLayout(s, {}, {}, false)));
    EXPECT_TRUE(statsCardAllowed("leaders", s));
    EXPECT_FALSE(statsCardAllowed("bluff", s));
    s.lockedStatsCards.clear();
    EXPECT_FALSE(statsCardAllowed("vpip", s));

    std::set<std::string> seen;
    EXPECT_EQ(uniqueAvailableStatsCards({"vpip", "bluff", "vpip", "cooler"}, seen, s), (Kinds{"vpip", "bluff"}));
    EXPECT_TRUE(seen.count("cooler"));
    EXPECT_TRUE(uniqueAvailableStatsCards({"vpip", "bluff"}, seen, s).empty());
}

TEST(StatsCardNeeds, StoriesBehindEachKind) {
    StoryCardsData stories;
    stories.worstShowdown = StoryWorstShowdown{};
    stories.usualVpip = StoryUsualVPIP{};
    EXPECT_TRUE(hasStory(stories, "worst_flop"));
    EXPECT_FALSE(hasStory(stories, "worst_showdown"));
    EXPECT_FALSE(hasStory(stories, "usual_vpip"));
    EXPECT_FALSE(hasStory(stories, "Worst_flop"));
}

TEST(StatsCardScheduler, RotationStartAndIntervalOrder) {
    const Kinds five{"k0", "k1", "k2", "k3", "k4"};
    auto ranked = [&](std::int64_t rotation, std::map<std::string, std::int64_t> intervals) {
        auto s = tableWithData([&](StatsCardsPayload& p) {
            p.rotationIndex = rotation;
            p.intervals = intervals;
        });
        return rankStatsCardColumn(5, five, s.storedStats.payload(), five, s);
    };
    EXPECT_EQ(ranked(7, {}), (Kinds{"k2", "k3", "k4", "k0", "k1"}));
    EXPECT_EQ(ranked(-3, {}), five);
    EXPECT_EQ(ranked(0, {{"k3", 3}, {"k1", 0}}), (Kinds{"k3", "k0", "k1", "k2", "k4"}));
    EXPECT_EQ(orderStatsCardsByInterval({"a", "b"}, {{"b", 3}, {"a", 1}}), (Kinds{"b", "a"}));

    // Kinds with data come before those without, and a closed gate drops one.
    auto s = tableWithData([](StatsCardsPayload& p) { p.gates = {{"leaders", false}, {"vpip", true}}; });
    const Kinds column{"cooler", "leaders", "vpip"};
    EXPECT_EQ(rankStatsCardColumn(3, column, s.storedStats.payload(), column, s), (Kinds{"vpip", "cooler"}));
}

TEST(StatsCardScheduler, CustomLayoutColumns) {
    const auto s = withLayout(tableWithData(), {"vpip", "leaders"}, {"bluff"});
    EXPECT_EQ(statsCardsForTurn(s, 1, 0), (Kinds{"vpip"}));
    EXPECT_EQ(statsCardsForTurn(s, 2, 0), (Kinds{"vpip", "bluff"}));
    EXPECT_EQ(statsCardsForTurn(s, 2, 1), (Kinds{"leaders", "bluff"}));
    EXPECT_EQ(statsCardsForTurn(withLayout(tableWithData(), {"vpip"}, {"vpip"}), 2, 0), (Kinds{"vpip"}));

    auto sports = s;
    sports.sportsMode = true;
    const Kinds want[] = {{"vpip"}, {"bluff"}, {"leaders"}, {"bluff"}};
    for (int turn = 0; turn < 4; ++turn) EXPECT_EQ(statsCardsForTurn(sports, 2, turn), want[turn]) << turn;

    // A column without any data still puts its first card up.
    const auto empty = withLayout(RenderState{}, {"cooler", "hindsight", "biggest_pot"}, {});
    EXPECT_EQ(statsCardsForTurn(empty, 1, 0), (Kinds{"biggest_pot"}));
}

TEST(StatsCardScheduler, AutoLayoutPagesTheDirectorOrder) {
    auto s = withLayout(tableWithData([](StatsCardsPayload& p) {
                            p.directorOrder = {"vpip", "leaders", "cooler", "bluff"};
                        }),
                        {}, {}, false);
    const Kinds want[] = {{"vpip", "leaders"}, {"bluff", "vpip"}, {"leaders", "bluff"}};
    for (int turn = 0; turn < 3; ++turn) EXPECT_EQ(statsCardsForTurn(s, 2, turn), want[turn]) << turn;
}

TEST(StatsCardScheduler, SportsAutoLook) {
    auto payload = [](StatsCardsPayload& p) {
        p.lastHandNumber = 11;
        p.directorOrder = {"stats_plug", "bluff"};
        p.sportsDirectorOrder = Kinds{"leaders"};
    };
    auto s = withLayout(tableWithData(payload), {}, {}, false);
    s.sportsMode = true;
    s.handNumber = 12;  // the payload is for hand 11: stale list only
    EXPECT_EQ(statsCardsForTurn(s, 2, 0), (Kinds{"chip_counts"}));
    EXPECT_EQ(statsCardsForTurn(s, 2, 1), (Kinds{"vpip"}));
    s.handNumber = 11;
    EXPECT_EQ(statsCardsForTurn(s, 2, 0), (Kinds{"leaders"}));
    EXPECT_EQ(statsCardsForTurn(s, 2, 1), (Kinds{"bluff"}));

    // Nothing with data: the stats plug, when the director names it.
    RenderState bare = withLayout(RenderState{}, {}, {}, false);
    bare.sportsMode = true;
    StatsCardsPayload p;
    p.directorOrder = {"stats_plug"};
    p.story.statsPlug = StoryStatsPlug{};
    bare.storedStats.box = StatsStorage::make(p);
    EXPECT_EQ(statsCardsForTurn(bare, 1, 0), (Kinds{"stats_plug"}));
    bare.handNumber = 3;  // stale: no director order to consult
    EXPECT_TRUE(statsCardsForTurn(bare, 1, 0).empty());
}

TEST(StatsCardScheduler, LockedListWithoutLayout) {
    auto s = tableWithData();  // locked: vpip, leaders, chip_counts, biggest_pot
    EXPECT_EQ(statsCardsForTurn(s, 2, 0), (Kinds{"vpip", "leaders"}));
    EXPECT_EQ(statsCardsForTurn(s, 2, 1), (Kinds{"chip_counts", "vpip"}));
    EXPECT_EQ(statsCardsForTurn(s, 3, 1), (Kinds{"vpip", "leaders", "chip_counts"}));
    s.lockedStatsCards.clear();
    EXPECT_TRUE(statsCardsForTurn(s, 2, 0).empty());
    EXPECT_TRUE(statsCardsForTurn(s, 0, 0).empty());
}

TEST(StatsCardScheduler, ChipCountsOnlyBreak) {
    auto s = tableWithData();
    s.breakChipCountsOnly = s.tournamentEnabled = s.tournamentIsBreak = true;
    EXPECT_TRUE(breakChipCountsOnlyActive(s));
    EXPECT_EQ(statsCardsForTurn(s, 2, 3), (Kinds{"chip_counts"}));

    Animator a;
    a.statsCardShows = {show("vpip", 1, 0), show("chip_counts", 1, 1), show("bluff", 1, 0, true)};
    a.retireDisallowedStatsCards(true, std::nullopt, s, 5, 0.15);
    EXPECT_TRUE(a.statsCardShows[0].exitStartedAt);
    EXPECT_DOUBLE_EQ(a.statsCardShows[0].exitDuration, 0.15);
    EXPECT_FALSE(a.statsCardShows[1].exitStartedAt);
    EXPECT_FALSE(a.statsCardShows[2].exitStartedAt);  // operator cards stay
    EXPECT_EQ(a.statsCardShows[1].slot, 0);           // the rest slide over

    auto closed = tableWithData([](StatsCardsPayload& p) { p.gates["chip_counts"] = false; });
    closed.breakChipCountsOnly = closed.tournamentEnabled = closed.tournamentIsBreak = true;
    EXPECT_FALSE(breakChipCountsOnlyActive(closed));
    closed.tournamentCompleted = true;
    EXPECT_FALSE(breakChipCountsOnlyActive(closed));
}

TEST(StatsCardScheduler, RetiringShows) {
    // Not on the locked list, or behind a closed gate, without a layout.
    auto s = tableWithData([](StatsCardsPayload& p) { p.gates["leaders"] = false; });
    Animator a;
    a.statsCardShows = {show("vpip", 1), show("leaders", 1), show("bluff", 1)};
    a.retireDisallowedStatsCards(false, std::nullopt, s, 5, 0.15);
    EXPECT_FALSE(a.statsCardShows[0].exitStartedAt);
    EXPECT_TRUE(a.statsCardShows[1].exitStartedAt);
    EXPECT_TRUE(a.statsCardShows[2].exitStartedAt);
    Animator b;
    b.statsCardShows = {show("vpip", 1), show("leaders", 1)};
    b.retireDisallowedStatsCards(false, std::set<std::string>{}, s, 5, 0.15);  // an empty layout set: all go
    EXPECT_TRUE(b.statsCardShows[0].exitStartedAt && b.statsCardShows[1].exitStartedAt);

    // A pending card leaves at once; a card up leaves with the given length.
    Animator c;
    c.statsCardShows = {show("vpip", 20), show("leaders", 20, 1)};
    c.retireStatsCardsNotIn({"leaders"}, 19.5, 0.3);
    EXPECT_DOUBLE_EQ(c.statsCardShows[0].exitDuration, 0);
    c.retireStatsCardsNotIn({}, 20.5, 0.3);
    EXPECT_DOUBLE_EQ(c.statsCardShows[1].exitDuration, 0.3);
    EXPECT_DOUBLE_EQ(*c.statsCardShows[1].exitStartedAt, 20.5);

    // During a supernova toward live the exit waits for the cut.
    for (auto [stinger, direction, start] :
         {std::tuple{StingerKind::supernova, HandTransitionAnimation::Direction::toLive, 51.85},
          std::tuple{StingerKind::wipe, HandTransitionAnimation::Direction::toLive, 50.5},
          std::tuple{StingerKind::supernova, HandTransitionAnimation::Direction::toBreak, 50.5}}) {
        Animator d;
        d.handTransition = HandTransitionAnimation{50.0, direction, stinger, false};
        d.statsCardShows = {show("vpip", 40)};
        d.retireStatsCards({"vpip"}, 50.5, 0.3);
        EXPECT_DOUBLE_EQ(*d.statsCardShows[0].exitStartedAt, start);
    }
}

TEST(StatsCardScheduler, TrimOrderAutomaticFirstHighestSlotFirst) {
    Animator a;
    a.statsCardShows = {show("a", 1, 0), show("b", 1, 2), show("c", 1, 1)};
    std::vector<int> order{0, 1, 2};
    a.sortStatsCardShowIndices(order);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
    a.statsCardShows = {show("m1", 1, 0, true), show("auto", 1, 1), show("m2", 1, 2, true)};
    a.sortStatsCardShowIndices(order = {0, 1, 2});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}
