#include "overlay/graphics/rail_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The landscape rail written out plainly: n plates (one slot below two)
// with gap ratio 0.06, or 0.02 from six plates, no wider than a fifth of the
// width, fitting the height below a 4-point margin and the lead.
float plainScale(int n, float width, float height, float lead) {
    const int slots = n < 2 ? 1 : n;
    const float g = n > 5 ? 0.02f : 0.06f;
    return std::min(0.2f * width / 460, height / (lead + 220 * (float(slots) + float(slots - 1) * g)));
}

TEST(RailLayout, LandscapeIsOneColumnDownTheLeft) {
    struct Case {
        int seats;
        float width, height, lead, scale;
    } cases[] = {
        {9, 1920, 1080, 0, 1080 / 2015.2f},        // limited by the height
        {3, 1920, 1080, 0, 0.2f * 1920 / 460},     // limited by the width
        {1, 1920, 1080, 0, 0.2f * 1920 / 460},     // one slot
        {6, 1280, 720, 0, 720 / (220 * 6.1f)},     // six plates: the narrow gap
        {7, 1920, 1080, 25, 1080 / (25 + 220 * 7.12f)},  // a run-twice lead
        {2, 1080, 1080, 0, 0.2f * 1080 / 460},     // square counts as landscape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seats) + " seats, " + std::to_string(int(c.width)) + " wide");
        const auto rail = railLayout(c.seats, c.width, c.height, "holdem", c.lead);
        ASSERT_NEAR(rail.scale, c.scale, 1e-5);
        EXPECT_NEAR(rail.scale, plainScale(c.seats, c.width, c.height, c.lead), 1e-5);
        EXPECT_EQ(rail.columns, 1);
        const float plate = 220 * rail.scale, gap = (c.seats > 5 ? 0.02f : 0.06f) * plate;
        for (int i = 0; i < c.seats; ++i) {
            EXPECT_NEAR(rail.yAt(i), 4 + c.lead * rail.scale + float(i) * (plate + gap), 1e-3) << i;
            EXPECT_EQ(rail.xAt(i), rail.xAt(0));
        }
        // The last plate ends inside the surface.
        EXPECT_LE(rail.yAt(c.seats - 1) + plate, c.height + 4.01f);
    }
}

TEST(RailLayout, PortraitIsTwoColumnsAboveTheBoard) {
    struct Case {
        int seats;
        const char* mode;
        float scale, origin, spacing, left, right;
    } cases[] = {
        {6, "holdem", 1, 152.4f, 228.8f, 70, 550},
        {9, "plo", 725 / 1135.2f, 105, 1.04f * 220 * 725 / 1135.2f, 544 - 640 * 725 / 1135.2f - 8, 544},
        {2, "holdem", 1, 610, 237.6f, 70, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.seats));
        const auto rail = railLayout(c.seats, 1080, 1920, c.mode, 0);
        EXPECT_EQ(rail.columns, 2);
        EXPECT_NEAR(rail.scale, c.scale, 1e-4);
        // Even indices on the left, odd on the right, two to a row.
        for (int i = 0; i < c.seats; ++i) {
            EXPECT_NEAR(rail.xAt(i), i % 2 == 0 ? c.left : c.right, 1e-3) << i;
            EXPECT_NEAR(rail.yAt(i), c.origin + float(i / 2) * c.spacing, 1e-2) << i;
        }
    }
}

TEST(RailLayout, NoSeatsHaveScaleOne) {
    EXPECT_EQ(railLayout(0, 1920, 1080, "holdem", 0).scale, 1);
    EXPECT_EQ(railLayout(0, 1080, 1920, "plo", 0).scale, 1);  // a plo plate would be smaller
    // Otherwise laid out as one seat.
    EXPECT_EQ(railLayout(0, 1080, 1920, "plo", 0).originY, railLayout(1, 1080, 1920, "plo", 0).originY);
}

}  // namespace
