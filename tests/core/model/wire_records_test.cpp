#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/model/brand_placement_render.h"
#include "core/model/game_mode.h"
#include "core/model/side_games.h"
#include "core/model/stats_layout.h"

using nlohmann::json;

TEST(GameMode, WireNames) {
    struct Case {
        const char* name;
        GameMode mode;
    };
    const Case cases[] = {
        {"plo_hilo", GameMode::plo},
        {"plo5_double_hilo", GameMode::plo5Double},
        {"holdem_hilo_hilo", GameMode::idle},
        {"big_o", GameMode::plo5},
        {"bomb_pot_big_o_double", GameMode::bombPotPlo5Double},
        {"big_o_hilo", GameMode::plo5},
        {"HOLDEM", GameMode::idle},
        {" holdem", GameMode::idle},
        {"", GameMode::idle},
        {"bomb_pot_plo", GameMode::bombPotPlo},
    };
    for (const auto& c : cases) EXPECT_EQ(GameMode::fromWireName(c.name), c.mode) << c.name;
    EXPECT_TRUE(GameMode(GameMode::bombPotPlo).isDoubleBoard());
    EXPECT_FALSE(GameMode(GameMode::bombPotPlo5).isDoubleBoard());
    EXPECT_FALSE(GameMode(GameMode::idle).isOmaha() || GameMode(GameMode::idle).isBombPot());
}

TEST(StatsLayout, ForgivingDecode) {
    EXPECT_EQ(*StatsLayoutRender::decode(json::object()), StatsLayoutRender{});
    auto custom = StatsLayoutRender::decode(json::parse(R"({"mode": "custom"})"));
    EXPECT_EQ(custom->mode, StatsLayoutRender::Mode::custom);
    EXPECT_EQ(StatsLayoutRender::decode(json::parse(R"({"mode": "Custom"})"))->mode, StatsLayoutRender::Mode::automatic);
    auto mixed = StatsLayoutRender::decode(json::parse(R"({"left": ["leaders", 3], "right": ["vpip"]})"));
    EXPECT_TRUE(mixed->left.empty());
    EXPECT_EQ(mixed->right, std::vector<std::string>{"vpip"});
    EXPECT_FALSE(StatsLayoutRender::decode(json::array()).ok());
    EXPECT_EQ(*StatsLayoutRender::decode(mixed->encode()), *mixed);
}

TEST(SideGames, LenientReading) {
    auto squid = SquidGameWire::decode(json::parse(R"({"squids": {"3": 2, "x": 1, "5": 0, "7": 1.9, "+4": 1, "-2": 1,
        "99999999999999999999": 1}, "losers": [2, "4", 5.5, null, 6]})"));
    ASSERT_TRUE(squid.ok());
    EXPECT_EQ(squid->squids, (std::map<std::int64_t, std::int64_t>{{-2, 1}, {3, 2}, {4, 1}, {7, 1}}));
    EXPECT_EQ(squid->losers, (std::vector<std::int64_t>{2, 6}));
    EXPECT_TRUE(SquidGameWire::decode(json::parse(R"({"squids": {"3": 2, "4": "two"}})"))->squids.empty());
    EXPECT_TRUE(SquidGameWire::decode(json::parse(R"({"squids": [3, 2]})"))->squids.empty());
    EXPECT_EQ(SquidGameWire::decode(squid->encode())->squids, squid->squids);

    auto standup = [](const char* loser) { return StandupGameWire::decode(json::parse(std::string(R"({"loser": )") + loser + "}"))->loser; };
    EXPECT_FALSE(standup("null").has_value());
    EXPECT_EQ(standup("3.0"), 3);
    EXPECT_FALSE(standup(R"("3")").has_value());

    auto seven = SevenTwoGameWire::decode(json::parse(R"({"last": {"payers": [{"seat_id": 2, "paid": 5}, "x", {}]}})"));
    ASSERT_TRUE(seven->last.has_value());
    ASSERT_EQ(seven->last->payers.size(), 2u);
    EXPECT_EQ(seven->last->payers[0], (TableBonusPayer{2, "", 5}));
    EXPECT_FALSE(SevenTwoGameWire::decode(json::parse(R"({"last": []})"))->last.has_value());
    EXPECT_FALSE(NitGameWire::decode(json::array()).ok());
    EXPECT_FALSE(StreakGameWire::decode(json("x")).ok());

    auto a = SquidGameWire::decode(json::parse(R"({"squids": {"1": 1, "2": 2}, "losers": [1, 2]})"));
    auto b = SquidGameWire::decode(json::parse(R"({"squids": {"2": 2, "1": 1}, "losers": [2, 1]})"));
    EXPECT_EQ(a->squids, b->squids);
    SideGamesWire wa, wb;
    wa.squid = *a;
    wb.squid = *b;
    EXPECT_NE(wa, wb);
}

TEST(BrandPlacementRender, StyledPlate) {
    BrandPlacementRender plain;
    plain.plateShape = BrandPlateShape::angled;
    EXPECT_FALSE(plain.usesStyledPlate());
    auto with = [&](auto change) {
        BrandPlacementRender r = plain;
        change(r);
        return r.usesStyledPlate();
    };
    EXPECT_FALSE(with([](auto& r) { r.plateColor2 = 0x00FF0000u; }));
    EXPECT_TRUE(with([](auto& r) { r.plateColor2 = 0x01FF0000u; }));
    EXPECT_FALSE(with([](auto& r) { r.glowColor = 0xFFFFFFFFu; }));
    EXPECT_TRUE(with([](auto& r) { r.glowColor = 0xFFFFFFFFu; r.glowRadius = 0.5f; }));
    EXPECT_TRUE(with([](auto& r) { r.plateArc = -0.2f; }));
    EXPECT_FALSE(with([](auto& r) { r.plateSplitAngle = 30; r.plateSplitHard = 1; }));
    EXPECT_TRUE(with([](auto& r) { r.plateShape = BrandPlateShape::hexagon; }));
    EXPECT_FALSE(BrandEntrance::fromCode("slide_up").has_value());
    EXPECT_EQ(BrandEntrance::fromCode("slideUp"), BrandEntrance(BrandEntrance::slideUp));
    EXPECT_EQ(BrandPlateShape::allCases().size(), 8u);
}
