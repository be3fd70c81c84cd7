#include <gtest/gtest.h>

#include "overlay/moments/row_fitting.h"

TEST(RowFitting, RotatingWindowPages) {
    using V = std::vector<std::string>;
    const V five{"a", "b", "c", "d", "e"};
    struct Case {
        V keys;
        int size, page;
        V want;
    } cases[] = {
        {five, 2, 1, {"c", "d"}}, {five, 2, 2, {"e", "a"}}, {five, 2, 0, {"a", "b"}},
        {five, 5, 3, five},       {five, 9, 1, five},       {five, 0, 1, {}},
        {{"a", "a", "b"}, 2, 1, {"b", "a"}}, {{"a", "a", "b"}, 2, 0, {"a", "a"}},
        {five, 2, -1, {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(rotatingWindow(c.keys, c.size, c.page), c.want) << c.size << "/" << c.page;
}

TEST(RowFitting, SizesHoldToCapsAndShrinkTogether) {
    EXPECT_TRUE(fitRowSizes({}, 200, 1000, 150, 60).empty());
    EXPECT_EQ(fitRowSizes({{1, 1}}, 200, 1000, 150, 60), std::vector<float>{150});
    EXPECT_EQ(fitRowSizes({{1, 1}, {1, 2}}, 200, 1000, 300, 10), (std::vector<float>{210, 150}));
    // Too long a row: 360 in a room of 190 with one gap of 10 → factor 0.5.
    const auto shrunk = fitRowSizes({{1, 1}, {1, 2}}, 200, 190, 300, 10);
    ASSERT_EQ(shrunk.size(), 2u);
    EXPECT_FLOAT_EQ(shrunk[0], 105);
    EXPECT_FLOAT_EQ(shrunk[1], 75);
}
