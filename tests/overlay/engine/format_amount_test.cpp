#include "overlay/engine/format_amount.h"

#include <gtest/gtest.h>

#include "overlay/engine/overlay_skin.h"

TEST(FormatAmountCompact, Examples) {
    const std::pair<double, const char*> cases[] = {
        {25, "25"}, {12.5, "12.50"}, {1200, "1.2K"}, {3000, "3K"}, {999949, "999.9K"}, {999950, "1M"},
        {2500000, "2.5M"}, {-1200, "-1.2K"}, {-12.5, "-12.50"}, {0, "0"}, {150, "150"}, {0.004, "0"},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(formatAmountCompact(amount), text) << amount;
}

TEST(OverlaySkin, FromConfigString) {
    EXPECT_EQ(OverlaySkin::fromConfigString(std::string(" HalloWeen\n")), OverlaySkin::halloween);
    EXPECT_EQ(OverlaySkin::fromConfigString(std::nullopt), OverlaySkin::standard);
    EXPECT_EQ(OverlaySkin::fromConfigString(std::string("spooky")), OverlaySkin::standard);
}
