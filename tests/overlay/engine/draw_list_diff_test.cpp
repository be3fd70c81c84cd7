#include "overlay/engine/draw_list_diff.h"

#include <gtest/gtest.h>

namespace {

OverlayDraw draw(std::uint64_t id, std::optional<OverlayRect> bounds, bool isVolatile = false) {
    OverlayDraw d;
    d.hash = id;
    d.fragmentBytes[0] = {std::uint8_t(id), std::uint8_t(id >> 8)};
    d.count = 6;
    d.bounds = bounds;
    d.isVolatile = isVolatile;
    return d;
}

constexpr double W = 1920, H = 1080;

}  // namespace

TEST(DrawListDiff, FindsDirtyRectangles) {
    const std::vector<OverlayDraw> frame{draw(1, OverlayRect{10, 10, 100, 50}), draw(2, OverlayRect{500, 500, 30, 30}),
                                         draw(3, OverlayRect{900, 100, 20, 20})};
    auto same = DrawListDiff::changedRegion(frame, frame, W, H);
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->empty());

    auto changed = frame;
    changed[1].fragmentBytes[0][0] = 99;  // same hash, different bytes: not the same draw
    changed[1].bounds = OverlayRect{501.5, 498.2, 30, 30};
    auto dirty = DrawListDiff::changedRegion(frame, changed, W, H);
    ASSERT_TRUE(dirty);
    ASSERT_EQ(dirty->size(), 1u);  // new and old bounds, merged
    EXPECT_EQ(dirty->front(), (OverlayRect{500, 496, 32, 36}));

    // Reordered A, B → B, A: the longest ordered run keeps the later pair, so only B is dirty.
    const std::vector<OverlayDraw> ab{draw(1, OverlayRect{0, 0, 8, 8}), draw(2, OverlayRect{400, 400, 8, 8})};
    const std::vector<OverlayDraw> ba{ab[1], ab[0]};
    auto moved = DrawListDiff::changedRegion(ab, ba, W, H);
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->size(), 1u);
    EXPECT_EQ(moved->front(), (OverlayRect{400, 400, 8, 8}));

    // A volatile draw is dirty in every frame; a changed draw without bounds forces a full redraw.
    const std::vector<OverlayDraw> live{draw(7, OverlayRect{100, 100, 40, 40}, true)};
    auto volatileDirty = DrawListDiff::changedRegion(live, live, W, H);
    ASSERT_TRUE(volatileDirty);
    EXPECT_EQ(volatileDirty->size(), 1u);
    EXPECT_FALSE(DrawListDiff::changedRegion({}, {draw(8, std::nullopt)}, W, H));
    EXPECT_EQ(DrawListDiff::describeChanges({}, {draw(8, std::nullopt)}, W, H),
              "a changed draw has no bounds: unlabelled");
    EXPECT_EQ(DrawListDiff::describeChanges(frame, frame, W, H), "0 changed draws; largest ");
    EXPECT_EQ(DrawListDiff::describeChanges({}, {draw(1, OverlayRect{96, 400, 960, 120})}, W, H),
              "1 changed draws; largest unlabelled 6% at 96,400 960x120");

    // Three identical draws match in order: nothing dirty.
    const std::vector<OverlayDraw> triple{draw(5, OverlayRect{0, 0, 4, 4}), draw(5, OverlayRect{0, 0, 4, 4}),
                                          draw(5, OverlayRect{0, 0, 4, 4})};
    EXPECT_TRUE(DrawListDiff::changedRegion(triple, triple, W, H)->empty());
}

TEST(DrawListDiff, CoalescesRectangles) {
    auto near = DrawListDiff::coalesceRects({{0, 0, 100, 100}, {112, 0, 100, 100}}, W, H);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->size(), 1u);
    EXPECT_EQ(DrawListDiff::coalesceRects({{0, 0, 100, 100}, {120, 0, 100, 100}}, W, H)->size(), 2u);

    std::vector<OverlayRect> nine;
    for (int i = 0; i < 9; ++i) nine.push_back({i * 200.0, (i % 2) * 600.0, 40, 40});
    nine[8] = {1640, 0, 40, 40};  // closest to its neighbour at 1600
    auto capped = DrawListDiff::coalesceRects(nine, W, H);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), 8u);

    // Widely separated rectangles: 59 % of the target kept, 61 % a full redraw.
    auto share = [](double fraction) {
        const double half = W * H * fraction / 2;
        const double h1 = std::floor(half / W / 4) * 4;
        return std::vector<OverlayRect>{{0, 0, W, h1}, {0, H - h1, W, h1}};
    };
    EXPECT_TRUE(DrawListDiff::coalesceRects(share(0.59), W, H));
    EXPECT_FALSE(DrawListDiff::coalesceRects(share(0.62), W, H));

    EXPECT_EQ(DrawListDiff::longestOrderedRun({}), std::set<size_t>{});
    EXPECT_EQ(DrawListDiff::longestOrderedRun({1, 0}), std::set<size_t>{1});
    EXPECT_EQ(DrawListDiff::longestOrderedRun({3, 1, 2, 5, 4}), (std::set<size_t>{1, 2, 4}));
}
