#include "brand/model/brand_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::json;
const char* uuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

TEST(BrandRecords, PlacementAndLookRoundTripThroughTheirDictionaries) {
    BrandPlacement p;
    p.id = uuid;
    p.file = "logo.png";
    p.screens = {BrandStudioScreen::liveHand, BrandStudioScreen::tvClock};
    p.kind = BrandItemKind::ticker;
    p.textSource = "event_name";
    p.rotationFiles = {"a.png", "b.png"};
    auto back = BrandPlacement::fromDictionary(p.asDictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);

    BrandLook look{makeUuid(), "Friday", {p}, BrandSuite::tournament, true};
    auto dictionary = look.asDictionary().json();
    EXPECT_EQ(dictionary.at("suite"), "tournament");
    EXPECT_EQ(dictionary.at("seeded_event_name"), true);
    auto lookBack = BrandLook::fromDictionary(JsonValue(dictionary));
    ASSERT_TRUE(lookBack);
    EXPECT_EQ(*lookBack, look);
}

TEST(BrandRecords, UnreadableRecordsGiveNoneAndLooksSkipThem) {
    EXPECT_FALSE(BrandPlacement::fromDictionary(JsonValue(json{{"id", "not-a-uuid"}, {"file", "x.png"}})));
    EXPECT_FALSE(BrandPlacement::fromDictionary(JsonValue(json{{"id", uuid}, {"vertical", "yes"}})));
    EXPECT_FALSE(BrandPlacement::fromDictionary(JsonValue(json::array())));
    EXPECT_FALSE(BrandLook::fromDictionary(JsonValue(json{{"id", uuid}, {"suite", "poker"}})));
    auto look = BrandLook::fromDictionary(JsonValue(json{
        {"id", uuid}, {"name", "L"}, {"placements", {{{"id", uuid}, {"file", "a.png"}}, {{"id", 5}}, "junk"}}}));
    ASSERT_TRUE(look);
    EXPECT_EQ(look->placements.size(), 1u);
    EXPECT_EQ(look->suite, BrandSuite::cash);
}

TEST(BrandRecords, RenderPacksColoursAndClampsNumbers) {
    EXPECT_EQ(packColor("#FF8000", 1.0), 0xFFFF8000u);
    EXPECT_EQ(packColor("ff8000", 0.5), 0x80FF8000u);
    EXPECT_EQ(packColor("red", 1.0), 0xFFFFFFFFu);
    EXPECT_EQ(packColor("#FFF", 1.0), 0xFFFFFFFFu);

    BrandPlacement p;
    p.id = uuid;
    p.kind = BrandItemKind::image;
    p.opacity = 0.0;
    p.rotateSecs = 0.5;
    p.tickerSpeed = 1000;
    p.tickerWidth = 0.01;
    p.plateSplitHard = 3;
    p.shapeW = 1;
    p.glowRadius = -2;
    p.loopEffect = BrandLoopEffect::shine;
    p.plate = BrandTextPlate::plate;
    p.plateColor2 = "#000000";
    p.screens = {BrandStudioScreen::statsCards, BrandStudioScreen::verticalShort};
    auto r = p.makeRender();
    EXPECT_FLOAT_EQ(r.opacity, 0.05f);
    EXPECT_FLOAT_EQ(r.rotateSecs, 2);
    EXPECT_FLOAT_EQ(r.tickerSpeed, 400);
    EXPECT_FLOAT_EQ(r.tickerWidth, 0.15f);
    EXPECT_FLOAT_EQ(r.plateSplitHard, 1);
    EXPECT_FLOAT_EQ(r.shapeW, 4);
    EXPECT_FLOAT_EQ(r.glowRadius, 0);
    EXPECT_EQ(r.loopEffect, BrandLoopEffect::none);  // none for images
    EXPECT_EQ(r.plate, BrandTextPlate::none);
    EXPECT_EQ(r.plateColor2, 0u);                      // only for text and shapes
    EXPECT_EQ(r.screensMask, screenStatsCards | screenVerticalShort);

    p.kind = BrandItemKind::text;
    p.text = "Tonight";
    p.textSource = "event_name";
    r = p.makeRender([](std::string_view source) -> std::optional<std::string> {
        if (source == "event_name") return "Friday Open";
        return std::nullopt;
    });
    EXPECT_EQ(r.text, "Friday Open");
    EXPECT_EQ(r.loopEffect, BrandLoopEffect::shine);
    EXPECT_EQ(r.plate, BrandTextPlate::plate);
    EXPECT_TRUE(colorIsSet(r.plateColor2));
}

}  // namespace
