#include <gtest/gtest.h>

#include <memory>

#include "core/model/render_state.h"
#include "overlay/cards/stats/stat_selection.h"
#include "overlay/cards/stats/stats_text.h"
#include "overlay/moments/overlay_language.h"

namespace {

SeatInfo seat(std::int64_t id, std::string name, double stack) {
    SeatInfo s;
    s.seatId = id;
    s.name = std::move(name);
    s.stack = stack;
    return s;
}

void setPayload(RenderState& state, StatsCardsPayload payload) {
    state.storedStats.box = std::make_shared<const StatsStorage>(std::move(payload));
}

TEST(StatsChipRows, KeepsNamedSeatsWithChipsLargestFirstStable) {
    RenderState state;
    state.bigBlind = 20;
    state.seats = {seat(1, "Ann", 500), seat(2, "   ", 900), seat(3, "Bo", 500), seat(4, "Cy", 0),
                   seat(5, " Di ", 800), seat(6, "Ed", -5)};
    const auto rows = StatsPopup::chipRows(state);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (StatsPopup::ChipRow{" Di ", 800, 40}));  // name kept untrimmed
    EXPECT_EQ(rows[1].name, "Ann");
    EXPECT_EQ(rows[2].name, "Bo");
    EXPECT_DOUBLE_EQ(rows[2].bigBlinds, 25);

    for (int i = 0; i < 12; ++i) state.seats.push_back(seat(10 + i, "P" + std::to_string(i), 100 + i));
    EXPECT_EQ(StatsPopup::chipRows(state).size(), 10u);
    EXPECT_TRUE(StatsPopup::chipRows(RenderState{}).empty());
}

TEST(StatsChipRows, ReferenceBigBlind) {
    struct Case {
        const char* label;
        double cash, tournament, next;
        bool isBreak, nextIsBreak;
        double expected;
    };
    const Case cases[] = {
        {"cash", 20, 0, 0, false, false, 20},
        {"cash big blind of 1 counts as none", 1, 0, 0, false, false, 0},
        {"no big blind at all", 0, 0, 0, false, false, 0},
        {"tournament level", 1, 400, 600, false, false, 400},
        {"break before play uses next level", 1, 400, 600, true, false, 600},
        {"break before a break keeps level", 1, 400, 600, true, true, 400},
        {"break with no next level", 20, 400, 0, true, false, 400},
    };
    for (const auto& c : cases) {
        RenderState state;
        state.bigBlind = c.cash, state.tournamentBigBlind = c.tournament, state.tournamentNextBigBlind = c.next;
        state.tournamentIsBreak = c.isBreak, state.tournamentNextIsBreak = c.nextIsBreak;
        state.seats = {seat(1, "Ann", 1200)};
        const auto rows = StatsPopup::chipRows(state);
        ASSERT_EQ(rows.size(), 1u) << c.label;
        EXPECT_DOUBLE_EQ(rows[0].bigBlinds, c.expected > 0 ? 1200 / c.expected : 0) << c.label;
    }
}

TEST(StatsRowCount, ClampedListLengths) {
    RenderState state;
    EXPECT_EQ(StatsPopup::rowCount("leaders", state), 5);  // no payload
    setPayload(state, StatsCardsPayload{});
    EXPECT_EQ(StatsPopup::rowCount("leaders", state), 5);  // payload without leaders
    StatsCardsPayload payload;
    payload.leaders = std::vector<StatsCardLeader>(8);
    setPayload(state, payload);
    EXPECT_EQ(StatsPopup::rowCount("leaders", state), 8);
    payload.leaders = std::vector<StatsCardLeader>(30);
    setPayload(state, payload);
    EXPECT_EQ(StatsPopup::rowCount("leaders", state), 10);

    state.vpipData.resize(7);
    EXPECT_EQ(StatsPopup::rowCount("vpip", state), 7);
    state.vpipData.resize(3);
    EXPECT_EQ(StatsPopup::rowCount("vpip", state), 5);
    for (int i = 0; i < 12; ++i) state.seats.push_back(seat(i, "P" + std::to_string(i), 100));
    EXPECT_EQ(StatsPopup::rowCount("chip_counts", state), 10);
    EXPECT_EQ(StatsPopup::rowCount("biggest_pot", state), 5);
    EXPECT_EQ(StatsPopup::rowCount("bluff", state), 5);
}

TEST(StatsTitle, HeadlinesAndSpotlightCut) {
    RenderState state;
    const std::pair<const char*, const char*> plain[] = {
        {"vpip", "VPIP"},          {"leaders", "PROFIT LEADERS"}, {"chip_counts", "CHIP COUNTS"},
        {"biggest_pot", "BIGGEST POT"}, {"hand_of_night", "BEST HAND"}, {"spotlight", "SPOTLIGHT"},
        {"bluff", "STATS"},        {"", "STATS"},
    };
    for (const auto& [kind, expected] : plain) EXPECT_EQ(StatsPopup::title(kind, state), expected) << kind;
    state.sportsMode = true;
    EXPECT_EQ(StatsPopup::title("leaders", state), "PROFIT");

    const std::pair<const char*, const char*> spotlights[] = {
        {"Alexander Hamilton", "ALEXANDER HA"},
        {"Bob", "BOB"},
        {"Twelve Chars", "TWELVE CHARS"},
        {"José Ñúñez García", "JOSÉ ÑÚÑEZ G"},  // 12 characters, never a cut UTF-8 sequence
        {"", ""},
    };
    for (const auto& [name, expected] : spotlights) {
        StatsCardsPayload payload;
        payload.spotlight = StatsCardSpotlight{name};
        setPayload(state, payload);
        EXPECT_EQ(StatsPopup::title("spotlight", state), expected) << name;
    }
}

TEST(StatsTitle, LocalisedExceptVpipAndSportsProfit) {
    OverlayLanguage::setTable("xx", {{"CHIP COUNTS", "FICHAS"}, {"SPOTLIGHT", "EINE SEHR LANGE ÜBERSCHRIFT"},
                                     {"VPIP", "NO"}, {"PROFIT", "NO"}});
    OverlayLanguage::setCurrent("xx");
    RenderState state;
    EXPECT_EQ(StatsPopup::title("chip_counts", state), "FICHAS");
    EXPECT_EQ(StatsPopup::title("spotlight", state), "EINE SEHR LA");  // the cut applies to the localised word
    EXPECT_EQ(StatsPopup::title("vpip", state), "VPIP");
    state.sportsMode = true;
    EXPECT_EQ(StatsPopup::title("leaders", state), "PROFIT");
    OverlayLanguage::setCurrent("en");
}

TEST(StatsCardAccent, BreakAccentOnlyForChipCounts) {
    for (auto skin : {OverlaySkin::standard, OverlaySkin::halloween}) {
        OverlaySkinSlot::setCurrent(skin);
        const SkinSheet& sheet = SkinTheme::current().sheet;
        EXPECT_EQ(StatsPopup::cardAccent("chip_counts"), sheet.statsBreakAccent);
        EXPECT_EQ(StatsPopup::cardAccent("leaders"), sheet.statsShowAccent);
        EXPECT_EQ(StatsPopup::cardAccent("bluff"), sheet.statsShowAccent);
    }
    OverlaySkinSlot::setCurrent(OverlaySkin::standard);
}

TEST(StatsStacksByName, TrimsUpperCasesAndLaterSeatWins) {
    const auto stacks = StatsPopup::stacksByName(
        {seat(1, " ann\n", 300), seat(2, "Bo", -40), seat(3, "  ", 900), seat(4, "ANN", 700), seat(5, "élan", 10)});
    const std::map<std::string, double> expected{{"ANN", 700}, {"BO", 0}, {"ÉLAN", 10}};
    EXPECT_EQ(stacks, expected);
}

TEST(StatsText, TrimUpperAndCut) {
    EXPECT_EQ(StatsText::trimmed("\u00A0 a b\t\u3000"), "a b");
    EXPECT_EQ(StatsText::trimmed(" a\n"), "a\n");
    EXPECT_EQ(StatsText::trimmed(" a\n", true), "a");
    EXPECT_EQ(StatsText::trimmed("   "), "");
    EXPECT_EQ(StatsText::upperCased("straße ÿ łódź αω яё"), "STRAßE Ÿ ŁÓDŹ ΑΩ ЯЁ");
    EXPECT_EQ(StatsText::upperCased("a\xff" "b"), "A\xff" "B");  // malformed byte kept
    EXPECT_EQ(StatsText::characterCount("e\u0301e"), 2u);    // a combining accent joins its letter
    EXPECT_EQ(StatsText::prefix("e\u0301e", 1), "e\u0301");
    EXPECT_EQ(StatsText::prefix("ab", 5), "ab");
}

}  // namespace
