#include <gtest/gtest.h>

#include <filesystem>

#include "overlay/engine/graphic_style_manager.h"
#include "overlay/engine/hud_styles.h"
#include "platform/defaults/user_defaults.h"

namespace {

struct StyleFixture : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("fc-style-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<platform::UserDefaults> defaults;
    bool scoped = false;
    std::optional<std::string> sub;
    void SetUp() override {
        std::filesystem::create_directories(dir);
        defaults = std::make_unique<platform::UserDefaults>(dir / "defaults.json");
    }
    void TearDown() override {
        defaults.reset();
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<GraphicStyleManager> make() {
        return std::make_unique<GraphicStyleManager>(
            GraphicStyleManager::Dependencies{defaults.get(), [this] { return scoped; }, [this] { return sub; }});
    }
};

}  // namespace

TEST_F(StyleFixture, FirstLaunchStoresPremiumAndSwitches) {
    auto m = make();
    EXPECT_EQ(m->activeStyle.get(), GraphicStyle::premium);
    EXPECT_EQ(defaults->string("selectedGraphicStyle"), "Premium");
    for (auto key : {"useNativeOverlay", "useNativeOverlayForBroadcast", "useNativeOverlayForShorts"})
        EXPECT_EQ(defaults->boolean(key), true) << key;
    EXPECT_TRUE(m->nativeOverlayActiveForBroadcast());
    EXPECT_NE(dynamic_cast<const overlay::hud::PremiumHUDStyle*>(&m->provider()), nullptr);
}

TEST_F(StyleFixture, StoredStylesMapToPremiumTwins) {
    const std::pair<const char*, const char*> cases[] = {{"Classic", "Premium"},
                                                         {"Vertical Classic", "Vertical Premium"},
                                                         {"Vertical Premium", "Vertical Premium"},
                                                         {"Bogus", "Premium"}};
    for (auto [stored, expected] : cases) {
        defaults->set("selectedGraphicStyle", std::string(stored));
        auto m = make();
        EXPECT_EQ(rawValue(m->activeStyle.get()), expected) << stored;
        EXPECT_EQ(defaults->string("selectedGraphicStyle"), expected) << stored;
    }
    EXPECT_EQ(graphicStyleFromRawValue("Classic"), GraphicStyle::classic);
    EXPECT_FALSE(graphicStyleFromRawValue("classic"));
}

TEST_F(StyleFixture, SwitchingStyleAndAccountScopedKey) {
    scoped = true;
    sub = "";
    EXPECT_EQ(make()->styleDefaultsKey(), "selectedGraphicStyle");
    sub = "op-7";
    auto m = make();
    EXPECT_EQ(defaults->string("selectedGraphicStyle.op-7"), "Premium");
    m->setActiveStyle(GraphicStyle::classic);
    EXPECT_EQ(defaults->string("selectedGraphicStyle.op-7"), "Classic");
    EXPECT_NE(dynamic_cast<const overlay::hud::ClassicHUDStyle*>(&m->provider()), nullptr);
    // Setting the same style writes nothing.
    defaults->remove("selectedGraphicStyle.op-7");
    m->setActiveStyle(GraphicStyle::classic);
    EXPECT_FALSE(defaults->contains("selectedGraphicStyle.op-7"));
}

TEST_F(StyleFixture, SwitchesAndRunOnlyDisable) {
    defaults->set("useNativeOverlay", false);
    auto m = make();
    EXPECT_FALSE(m->useNativeOverlay.get());
    EXPECT_TRUE(m->useNativeOverlayForBroadcast.get());
    EXPECT_FALSE(m->nativeOverlayActiveForBroadcast());
    m->setUseNativeOverlay(true);
    EXPECT_EQ(defaults->boolean("useNativeOverlay"), true);
    m->nativeOverlaySessionDisabled = true;
    EXPECT_TRUE(m->useNativeOverlay.get());
    EXPECT_FALSE(m->nativeOverlayActiveForBroadcast());
}
