#include "overlay/graphics/event_title.h"

#include <gtest/gtest.h>

#include "core/model/render_state.h"

namespace {

RenderState titled(std::string style = "") {
    RenderState st;
    st.tournamentEnabled = true;
    st.tournamentTitleEnabled = true;
    st.tournamentName = "Sunday Major";
    st.tournamentTitleStyle = std::move(style);
    return st;
}

TEST(EventTitle, CatalogueAndLookup) {
    const auto& all = EventTitle::catalogue();
    ASSERT_EQ(all.size(), 9u);
    std::vector<std::string> keys;
    for (const auto& s : all) keys.push_back(s.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"moulded", "arced", "rail", "wedge", "notch", "glass", "neon", "split",
                                              "gold"}));
    EXPECT_EQ(EventTitle::style("neon").key, "neon");
    EXPECT_EQ(EventTitle::style("Neon").key, "moulded");  // case-sensitive
    EXPECT_EQ(EventTitle::style("").key, "moulded");
    EXPECT_EQ(EventTitle::style("arced").note, "bowed score bar \u2014 gradient + gloss bend with it");
    const auto& wedge = EventTitle::style("wedge");
    EXPECT_EQ(wedge.tag, EventTitle::TagMode::block);
    EXPECT_EQ(wedge.tagFillA, 0xFFF0CE79u);
    EXPECT_EQ(wedge.tagColor, 0xFF0B121Fu);
    EXPECT_DOUBLE_EQ(wedge.tagSize, 15);
    const auto& notch = EventTitle::style("notch");
    EXPECT_EQ(notch.shapeKind, 2);
    EXPECT_FLOAT_EQ(notch.chamferFrac, 0.34f);
    EXPECT_FLOAT_EQ(notch.scan, 0.22f);
    EXPECT_TRUE(EventTitle::style("neon").nameGold);
    EXPECT_EQ(EventTitle::style("rail").rail, 0xFFE8B84Bu);
    EXPECT_FLOAT_EQ(EventTitle::style("split").splitAngle, 1.15f);
    EXPECT_EQ(EventTitle::style("gold").nameColor, 0xFF0B121Fu);
}

TEST(EventTitle, TagText) {
    struct Case {
        const char* kind;
        const char* format;
        double bounty, buyIn;
        std::optional<std::string> tag;
    } cases[] = {
        {"", "freezeout", 0, 0, std::nullopt},
        {"", "freezeout", 0, 1100, "$1.1K  FREEZEOUT"},
        {"bounty", "freezeout", 0, 1100, "$1.1K  BOUNTY"},
        {"MYSTERY", "freezeout", 0, 0, "MYSTERY BOUNTY"},
        {"Progressive", "rebuy", 0, 0, "PROGRESSIVE BOUNTY"},
        {"", "rebuy", 25, 0, "BOUNTY"},
        {"", "rebuy", 0, 0, "RE-BUY"},
        {"", "reentry", 0, 50, "$50  RE-ENTRY"},
        {"", "Rebuy", 0, 0, std::nullopt},  // not recognised: a freezeout
    };
    for (const auto& c : cases) {
        RenderState st = titled();
        st.tournamentKind = c.kind;
        st.tournamentFormat = c.format;
        st.tournamentBounty = c.bounty;
        st.tournamentBuyIn = c.buyIn;
        EXPECT_EQ(EventTitle::tagText(st), c.tag) << c.kind << "/" << c.format;
    }
}

TEST(EventTitle, Footprint) {
    RenderState st = titled();
    auto f = EventTitle::footprint(st, false);
    ASSERT_TRUE(f);
    EXPECT_FLOAT_EQ(f->bottom, 106);  // freezeout without a buy-in: no tag strip
    EXPECT_FLOAT_EQ(f->left, 960 - 454);
    EXPECT_FLOAT_EQ(f->right, 960 + 454);
    st.tournamentBuyIn = 200;
    EXPECT_FLOAT_EQ(EventTitle::footprint(st, false)->bottom, 136);

    RenderState wedge = titled("wedge");
    wedge.tournamentBuyIn = 200;
    auto w = EventTitle::footprint(wedge, false);
    EXPECT_FLOAT_EQ(w->left, 287);
    EXPECT_FLOAT_EQ(w->bottom, 44 + 76);  // a block never adds its height
    RenderState neon = titled("neon");
    EXPECT_FLOAT_EQ(EventTitle::footprint(neon, false)->bottom, 44 + 64 + 16);
    EXPECT_FLOAT_EQ(EventTitle::footprint(neon, true)->bottom, 96 + 64 * 1.28f + 16 * 1.28f);
    EXPECT_FLOAT_EQ(EventTitle::footprint(neon, true)->left, 540 - (470 + 24 * 1.28f));

    RenderState blank = titled();
    blank.tournamentName = "  \n ";
    EXPECT_FALSE(EventTitle::footprint(blank, false));
    RenderState off = titled();
    off.tournamentTitleEnabled = false;
    EXPECT_FALSE(EventTitle::footprint(off, false));
}

TEST(EventTitle, RecolourAndRgba) {
    const auto& moulded = EventTitle::style("moulded");
    EXPECT_EQ(moulded.recolored({}), moulded);
    const auto red = moulded.recolored({{0xFFE8B84B, 0xFFFF0000}, {0xFF1B2740, 0xFF101010}});
    EXPECT_EQ(red.tagColor, 0xFFFF0000u);
    EXPECT_EQ(red.fillA, 0xFF101010u);
    EXPECT_EQ(red.stroke, moulded.stroke);  // 0x66E8B84B is another key
    // A key of 0 recolours the absent outline slots too.
    const auto zero = EventTitle::style("rail").recolored({{0, 0xFF00FF00}});
    EXPECT_EQ(zero.stroke, 0xFF00FF00u);
    EXPECT_EQ(zero.glow, 0xFF00FF00u);
    EXPECT_EQ(zero.tagStroke, 0xFF00FF00u);
    EXPECT_EQ(zero.rail, 0xFFE8B84Bu);
    EXPECT_FLOAT_EQ(zero.slabH, 64);

    const auto c = EventTitle::rgba(0x80FF4000);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 64 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0);
    EXPECT_FLOAT_EQ(c[3], 128 / 255.0f);
}

}  // namespace
