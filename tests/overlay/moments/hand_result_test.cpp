#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "overlay/moments/card_order.h"
#include "overlay/moments/hand_result.h"

namespace {
using nlohmann::json;
using O = HandResult::Outcome;

platform::Result<HandResult, DecodeError> decode(const char* text) { return HandResult::decode(json::parse(text)); }
HandResult ok(const char* text) {
    auto r = decode(text);
    EXPECT_TRUE(r) << text;
    return r ? std::move(r).value() : HandResult{};
}
}  // namespace

TEST(HandResultRecord, WholeResultFailures) {
    struct Case {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"([])", false},
        {R"("x")", false},
        {R"({"outcome":"cancelled","takers":[]})", true},
        {R"({"outcome":"none"})", true},
        {R"({"outcome":"win","takers":[]})", false},
        {R"({})", false},
        {R"({"takers":"bob"})", false},
        {R"({"outcome":"lost","takers":[{"name":"A"}]})", true},
        // One damaged taker empties the whole list.
        {R"({"outcome":"win","takers":[{"won":5},{"name":"B"}]})", false},
        {R"({"outcome":"none","takers":[{"won":5},{"name":"B"}]})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(bool(decode(c.json)), c.decodes) << c.json;
    auto failed = decode(R"({"takers":[]})");
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("a result names nobody"), std::string::npos);
    EXPECT_EQ(ok(R"({"outcome":"none"})").outcome, O::waiting);
    EXPECT_EQ(ok(R"({"outcome":"lost","takers":[{"name":"A"}]})").outcome, O::win);
}

TEST(HandResultRecord, MembersFallBackOneByOne) {
    auto r = ok(R"({"hand_number":"12","night_hand_number":null,"game":"plo","pot":"9",
                    "outcome":"chop","takers":[{"name":"Ann","won":"x","net":-3.5}],
                    "hole":["10H","QC"],"lit":[null],"boards":[["AS","KD"],["2C"]],
                    "parts":[{"board":"RUN 1","winners":"bad","hand":7}],
                    "players":[{"name":"Ann","hole":["2C","AH"],"hole_lit":[1],"took":true}]})");
    EXPECT_EQ(r.handNumber, 0);
    EXPECT_FALSE(r.nightHandNumber);
    EXPECT_EQ(r.game, HandResult::Game{});
    EXPECT_EQ(r.pot, 0);
    EXPECT_EQ(r.outcome, O::chop);
    ASSERT_EQ(r.takers.size(), 1u);
    EXPECT_EQ(r.takers[0], (HandResult::Taker{"Ann", 0, -3.5}));
    EXPECT_EQ(r.hole, (std::vector<std::string>{"QC", "10H"}));
    ASSERT_EQ(r.lit.size(), 1u);
    EXPECT_FALSE(r.lit[0]);
    EXPECT_EQ(r.boards.size(), 2u);
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0], (HandResult::Part{"RUN 1", "", "", {}, ""}));
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].hole, (std::vector<std::string>{"AH", "2C"}));
    EXPECT_EQ(r.players[0].holeLit, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(r.players[0].took, true);

    auto game = ok(R"({"outcome":"none","game":{"variant":"plo","sb":"0.25","bb":0.5,"hi_lo":1}})").game;
    EXPECT_EQ(game.variant, "plo");
    EXPECT_EQ(game.sb, 0);
    EXPECT_EQ(game.bb, 0.5);
    EXPECT_FALSE(game.hiLo);

    EXPECT_TRUE(ok(R"({"outcome":"none","lit":["x"]})").lit.empty());
    EXPECT_TRUE(ok(R"({"outcome":"none","lit":[[1],"x"]})").lit.empty());
    // A player without a name empties the players, the result still shows.
    EXPECT_TRUE(ok(R"({"outcome":"none","players":[{"name":"A"},{"hole":[]}]})").players.empty());
    auto player = [](const char* lit) {
        return ok((std::string(R"({"outcome":"none","players":[{"name":"A","hole":["2C","AH"],"hole_lit":)") + lit +
                   "}]}")
                      .c_str())
            .players.at(0)
            .holeLit;
    };
    EXPECT_FALSE(player("null"));
    EXPECT_EQ(player("[5]"), std::vector<std::int64_t>{});
    EXPECT_EQ(player("[1,0]"), (std::vector<std::int64_t>{0, 1}));
}

TEST(HandResultRecord, EncodesAndReadsBack) {
    auto r = ok(R"({"hand_number":41,"night_hand_number":7,"pot":120.5,"outcome":"split",
                    "game":{"variant":"big_o","hi_lo":true,"sb":0.25,"bb":0.5},
                    "takers":[{"name":"A","won":60,"net":30}],"hand":"",
                    "parts":[{"board":"BOARD 1","half":"HIGH","winners":["A"],"hand":"Flush"}],
                    "boards":[["AS","KS","QS"]],"lit":[[0,2],null],
                    "players":[{"name":"A","hole":["AS","2D"],"hands":["Flush"],"lows":[""]}]})");
    const json out = r.encode();
    EXPECT_FALSE(out["players"][0].contains("took"));
    EXPECT_FALSE(out["players"][0].contains("hole_lit"));
    EXPECT_TRUE(out["lit"][1].is_null());
    EXPECT_EQ(out["outcome"], "split");
    EXPECT_EQ(ok(out.dump().c_str()), r);
    r.nightHandNumber.reset();
    EXPECT_FALSE(r.encode().contains("night_hand_number"));
    r.outcome = O::waiting;
    EXPECT_EQ(r.encode()["outcome"], "none");

    for (O o : {O::win, O::chop, O::split, O::uncontested, O::cancelled, O::waiting})
        EXPECT_EQ(isVoid(o), o == O::cancelled || o == O::waiting);
}

TEST(CardOrder, RemapsLitIndicesAndSkipsStrayPositions) {
    const auto p = cardSortPermutation({"2c", "Ah"});
    EXPECT_EQ(remapCardIndices({1}, p), (std::vector<std::int64_t>{0}));
    EXPECT_EQ(remapCardIndices({1, 0}, p), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(remapCardIndices({5, -1}, p), (std::vector<std::int64_t>{}));
    EXPECT_EQ(applyPermutation({"a", "b"}, {1, 7}), (std::vector<std::string>{"b"}));
    EXPECT_EQ(applyPermutation({"a", "b"}, {1}), (std::vector<std::string>{"a", "b"}));
}
