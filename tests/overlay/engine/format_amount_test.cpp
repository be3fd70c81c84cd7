#include "overlay/engine/format_amount.h"

#include <gtest/gtest.h>

#include "overlay/engine/overlay_skin.h"

TEST(FormatAmountCompact, Examples) {
    const std::pair<double, const char*> cases[] = {
        {25, "25"}, {12.5, "12.50"}, {1200, "1.2K"}, {3000, "3K"}, {999949, "999.9K"}, {999950, "1M"},
        {2500000, "2.5M"}, {-1200, "-1.2K"}, {-12.5, "-12.50"}, {0, "0"}, {150, "150"}, {0.004, "0"},
        {5, "5"}, {999.99, "999.99"}, {999.995, "1K"}, {1000, "1K"}, {1240, "1.2K"}, {1250, "1.3K"},
        {15000, "15K"}, {1049999, "1M"}, {-1500, "-1.5K"}, {-7, "-7"}, {-0.001, "0"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(formatAmountCompact(amount), text) << amount;
}

TEST(FormatAmountCompact, AnyHasCents) {
    const std::vector<double> withCents{100, 250.5};
    const std::vector<double> withoutCents{100, -0.5, 0};
    EXPECT_TRUE(anyHasCents(withCents));
    EXPECT_FALSE(anyHasCents(withoutCents));
    EXPECT_FALSE(anyHasCents({}));
}

TEST(OverlaySkin, FromConfigString) {
    EXPECT_EQ(OverlaySkin::fromConfigString(std::string(" HalloWeen\n")), OverlaySkin::halloween);
    EXPECT_EQ(OverlaySkin::fromConfigString(std::nullopt), OverlaySkin::standard);
    EXPECT_EQ(OverlaySkin::fromConfigString(std::string("spooky")), OverlaySkin::standard);
}
