// Which present tiles a frame's draws can touch.
#include <gtest/gtest.h>

#include "overlay/renderer/draw_coverage.h"

using overlay::renderer::PresentRect;
using overlay::renderer::presentCoverage;

namespace {

OverlayDraw drawAt(std::optional<OverlayRect> bounds) {
    OverlayDraw draw;
    draw.bounds = bounds;
    return draw;
}

}  // namespace

TEST(PresentCoverage, TilesAroundTheDrawsOfA2To1Target) {
    struct Case {
        const char* name;
        std::vector<OverlayDraw> draws;
        std::optional<std::vector<PresentRect>> expected;
    };
    const std::vector<Case> cases = {
        {"nothing drawn", {}, std::vector<PresentRect>{}},
        {"an empty extent adds nothing", {drawAt(OverlayRect{10, 10, 0, 5})}, std::vector<PresentRect>{}},
        // Render 200..260 is present 100..130, widened a pixel: tiles 3 and 4.
        {"one draw", {drawAt(OverlayRect{200, 200, 60, 60})}, std::vector<PresentRect>{{96, 96, 64, 64}}},
        {"rows with the same run stack into one rectangle; other runs stay apart",
         {drawAt(OverlayRect{0, 0, 100, 200}), drawAt(OverlayRect{1000, 0, 10, 10})},
         std::vector<PresentRect>{{0, 0, 64, 128}, {480, 0, 32, 32}}},
        {"the last tiles are cut to the surface", {drawAt(OverlayRect{3830, 2150, 10, 10})},
         std::vector<PresentRect>{{1888, 1056, 32, 24}}},
        {"a draw of unknown extent covers everything", {drawAt(OverlayRect{0, 0, 4, 4}), drawAt(std::nullopt)},
         std::nullopt},
        {"nearly the whole surface is not worth limiting", {drawAt(OverlayRect{0, 0, 3840, 2000})}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(presentCoverage(c.draws, 3840, 2160, 1920, 1080), c.expected) << c.name;
}
