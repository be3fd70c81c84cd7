#include <gtest/gtest.h>

#include "overlay/engine/draw_list_diff.h"

namespace {

using platform::gpu::ScissorRect;

// Records what a replay asks of an encoder.
struct SpyEncoder final : OverlayEncoder {
    std::shared_ptr<platform::gpu::Device> none;
    std::vector<std::optional<ScissorRect>> scissorAtDraw;
    std::vector<std::uint8_t> firstByteAtDraw;
    std::optional<ScissorRect> scissor;
    std::uint8_t firstByte = 0;
    int pipelineSets = 0;
    platform::gpu::Device& device() const override { return *none; }
    void setRenderPipelineState(const std::shared_ptr<platform::gpu::RenderPipelineState>&) override {
        ++pipelineSets;
    }
    void setVertexBytes(const void* bytes, size_t length, uint32_t) override {
        if (length) firstByte = *static_cast<const std::uint8_t*>(bytes);
    }
    void setFragmentBytes(const void*, size_t, uint32_t) override {}
    void setFragmentTexture(const std::shared_ptr<platform::gpu::Texture>&, uint32_t) override {}
    void setFragmentSamplerState(const std::shared_ptr<platform::gpu::SamplerState>&, uint32_t) override {}
    void setScissorRect(const std::optional<ScissorRect>& rect) override { scissor = rect; }
    void drawPrimitives(platform::gpu::PrimitiveType, uint32_t, uint32_t) override {
        scissorAtDraw.push_back(scissor);
        firstByteAtDraw.push_back(firstByte);
    }
};

OverlayDraw draw(std::uint8_t id, OverlayRect bounds, std::optional<ScissorRect> scissor = std::nullopt) {
    OverlayDraw d;
    d.vertexBytes[0] = {id};
    d.count = 6;
    d.bounds = bounds;
    d.scissor = scissor;
    return d;
}

}  // namespace

TEST(DrawListReplay, WholeAndClippedToOneRectangle) {
    const std::vector<OverlayDraw> draws{draw(1, {0, 0, 100, 100}), draw(2, {500, 500, 50, 50}),
                                         draw(3, {80, 80, 40, 40}, ScissorRect{90, 90, 1000, 1000})};
    SpyEncoder whole;
    DrawListDiff::replay(draws, whole, std::nullopt, 1920, 1080);
    ASSERT_EQ(whole.firstByteAtDraw, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(whole.scissorAtDraw[0], (ScissorRect{0, 0, 1920, 1080}));
    EXPECT_EQ(whole.scissorAtDraw[2], (ScissorRect{90, 90, 1000, 990}));  // its own scissor, inside the target

    // Clipped to (64, 64, 64, 64): the far draw is left out, the others are
    // drawn inside the clip and, for the third, inside its own scissor too.
    SpyEncoder clipped;
    DrawListDiff::replay(draws, clipped, OverlayRect{64, 64, 64, 64}, 1920, 1080);
    ASSERT_EQ(clipped.firstByteAtDraw, (std::vector<std::uint8_t>{1, 3}));
    EXPECT_EQ(clipped.scissorAtDraw[0], (ScissorRect{64, 64, 64, 64}));
    EXPECT_EQ(clipped.scissorAtDraw[1], (ScissorRect{90, 90, 38, 38}));

    // A draw whose own scissor misses the clip is not drawn at all.
    SpyEncoder missed;
    DrawListDiff::replay({draw(4, {0, 0, 200, 200}, ScissorRect{150, 150, 10, 10})}, missed, OverlayRect{0, 0, 64, 64},
                         1920, 1080);
    EXPECT_TRUE(missed.firstByteAtDraw.empty());
}
