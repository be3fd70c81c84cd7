#pragma once
// Renders seat HUDs and the pot bar through the real overlay renderer
// (llvmpipe), reads the presented frame back and writes it as a PNG under
// the build tree's test artifacts. Skips when no GPU context can be made.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "overlay/board/board_frame.h"
#include "overlay/board/pot_bar_pass.h"
#include "overlay/board/seat_hud.h"
#include "overlay/engine/card_atlas.h"
#include "overlay/engine/text_renderer.h"
#include "overlay/renderer/native_overlay_renderer.h"
#include "platform/gpu/resources.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace board_test {

using overlay::board::BoardAnimation;
using overlay::board::BoardFrame;

// Animation values set by the test; everything else is "nothing running".
struct ScriptedAnimation : BoardAnimation {
    bool pending = false;
    std::optional<float> hide;
    std::map<std::int64_t, std::array<float, 2>> shake;
    std::map<int, overlay::board::ElementEntrance> entrance;
    std::map<int, overlay::board::CardFlipPose> holeFlips;
    std::map<std::string, float> dead;
    std::map<std::string, SeatId> firstHolder;
    std::optional<double> delta;
    bool sports = false;
    std::map<int, overlay::board::CardFlipPose> boardFlips;
    std::map<int, float> greys;
    std::map<int, overlay::board::BulkFlipPose> bulks;
    std::optional<std::pair<float, float>> barTransition;

    bool seatEntrancePending(SeatId, double) const override { return pending; }
    std::optional<overlay::board::ElementEntrance> seatEntranceElement(SeatId, int e, double) const override {
        auto it = entrance.find(e);
        return it == entrance.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<float> cardCameraHide(double) const override { return hide; }
    std::array<float, 2> outsHitShake(SeatId id, double) const override {
        auto it = shake.find(id);
        return it == shake.end() ? std::array<float, 2>{0, 0} : it->second;
    }
    std::optional<overlay::board::CardFlipPose> holeCardFlip(SeatId, int slot, double, std::array<float, 2>,
                                                             float) const override {
        auto it = holeFlips.find(slot);
        return it == holeFlips.end() ? std::nullopt : std::optional(it->second);
    }
    float cardDeadness(SeatId, const std::string& code, double) const override {
        auto it = dead.find(code);
        return it == dead.end() ? 0 : it->second;
    }
    std::optional<SeatId> dupFirstHolder(const std::string& code) const override {
        auto it = firstHolder.find(code);
        return it == firstHolder.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<double> payoutDelta(SeatId, double) const override { return delta; }
    bool sportsLook() const override { return sports; }
    std::optional<std::pair<float, float>> potBarTransition(double) const override { return barTransition; }
    std::optional<overlay::board::CardFlipPose> boardCardFlip(int slot, double) const override {
        auto it = boardFlips.find(slot);
        return it == boardFlips.end() ? std::nullopt : std::optional(it->second);
    }
    float boardGrey(int slot, double) const override {
        auto it = greys.find(slot);
        return it == greys.end() ? 0 : it->second;
    }
    std::optional<overlay::board::BulkFlipPose> bulkFlip(int slot, double) const override {
        auto it = bulks.find(slot);
        return it == bulks.end() ? std::nullopt : std::optional(it->second);
    }
};

// A card atlas whose every cell is one flat colour: B = rank·16, G = suit·60,
// R = 200; the back cell (90, 90, 90). Small cells: the uv rectangles only
// depend on the atlas size, which is that of the real atlas.
inline std::shared_ptr<CardAtlas> flatAtlas(const std::shared_ptr<platform::gpu::Device>& device) {
    constexpr uint32_t cell = 16, width = 13 * cell, height = 5 * cell;
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t rank = x / cell, suit = y / cell;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            if (suit == 4) p[0] = p[1] = p[2] = rank == 0 ? 90 : 0, p[3] = rank == 0 ? 255 : 0;
            else p[0] = uint8_t(rank * 16), p[1] = uint8_t(suit * 60), p[2] = 200, p[3] = 255;
        }
    auto texture = device->makeTexture({platform::gpu::PixelFormat::bgra8Unorm, width, height, 1,
                                        platform::gpu::textureUsageShaderRead, "test.cardAtlas"});
    if (!texture.ok()) return nullptr;
    (*texture)->replaceRegion({{0, 0}, {width, height, 1}}, 0, pixels.data(), size_t(width) * 4);
    auto atlas = std::make_shared<CardAtlas>();
    atlas->texture = *texture;
    atlas->atlasSize = {6656, 2560};
    atlas->device = device;
    return atlas;
}

inline std::array<int, 3> cardColour(const std::string& code) {
    const auto card = *CardAtlas::parseCard(code);
    return {card.rank * 16, card.suit * 60, 200};
}

struct Renderer {
    std::shared_ptr<NativeOverlayRenderer> renderer;
    std::shared_ptr<TextRenderer> text;
    std::shared_ptr<CardAtlas> atlas;
    std::function<void(BoardFrame&)> scene;
    OverlaySkin skin;
    double now = 10;
    BoardAnimation* animation = nullptr;

    // None when no GPU context can be made.
    static std::unique_ptr<Renderer> make(bool vertical = false) {
        NativeOverlayRenderer::Options options;
        options.programWidth = vertical ? 1080 : 1920;
        auto r = std::make_unique<Renderer>();
        Renderer* self = r.get();
        options.drawScene = [self](NativeOverlayRenderer& renderer, OverlayEncoder& encoder) {
            if (!self->scene) return;
            OverlaySkinSlot::setCurrent(self->skin);
            BoardFrame frame;
            frame.encoder = &encoder;
            frame.pso = overlay::board::BoardPipelines::from(renderer, self->skin);
            frame.surfaceSize = renderer.surfaceSize;
            frame.now = self->now;
            frame.text = self->text;
            frame.atlas = self->atlas;
            frame.animation = self->animation;
            self->scene(frame);
            OverlaySkinSlot::setCurrent(OverlaySkin::standard);
        };
        const OverlayDescriptor descriptor = vertical ? OverlayDescriptor::shortsDefault() : OverlayDescriptor{};
        r->renderer = NativeOverlayRenderer::create(descriptor, 1, 30.0, true, options);
        if (!r->renderer) return nullptr;
        r->renderer->teardown();  // frames are drawn by hand
        r->text = TextRenderer::create(r->renderer->context->device, 1);
        r->text->warmNewKeysSynchronously = true;
        r->atlas = flatAtlas(r->renderer->context->device);
        return r;
    }

    // Draws the scene until every glyph it asks for is ready, then reads it back.
    platform::image::BgraImage render(const std::function<void(BoardFrame&)>& drawn, const std::string& png) {
        scene = drawn;
        for (int attempt = 0; attempt < 3; ++attempt) {
            renderer->tick(true);
            for (int wait = 0; wait < 400 && text->hasPendingWork(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        renderer->tick(true);
        auto image = overlay_test::readSurface(*renderer->context->presentPixelBuffer);
        overlay_test::savePng(image, png);
        return image;
    }
};

inline std::array<int, 4> px(const platform::image::BgraImage& image, float x, float y) {
    const auto p = overlay_test::pixel(image, int(std::lround(x)), int(std::lround(y)));
    return {p[0], p[1], p[2], p[3]};
}

inline bool near(const std::array<int, 4>& p, const std::array<int, 3>& bgr, int tolerance = 6) {
    return std::abs(p[0] - bgr[0]) <= tolerance && std::abs(p[1] - bgr[1]) <= tolerance &&
           std::abs(p[2] - bgr[2]) <= tolerance && p[3] > 245;
}

// Pixels inside a rectangle that are nearly white.
inline int whitePixels(const platform::image::BgraImage& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x) {
            const auto p = overlay_test::pixel(image, x, y);
            if (p[0] > 215 && p[1] > 215 && p[2] > 215) ++count;
        }
    return count;
}

inline int opaquePixels(const platform::image::BgraImage& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            if (overlay_test::pixel(image, x, y)[3] > 0) ++count;
    return count;
}

inline SeatInfo seat(std::int64_t id, std::string name, double stack, std::vector<std::string> cards = {}) {
    SeatInfo s;
    s.seatId = id;
    s.name = std::move(name);
    s.stack = stack;
    s.cards = std::move(cards);
    s.inHand = !s.cards.empty();
    s.handIsLive = true;
    return s;
}

}  // namespace board_test
