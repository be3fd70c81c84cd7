#pragma once
// The moment cards through the real GPU path: 1920 x 1080 drawn and presented
// at half size, with a flat card atlas and the blank frame to compare with.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "overlay/graphics/draw.h"
#include "tests/overlay/board/board_render_fixture.h"
#include "tests/overlay/graphics/graphics_gpu_fixture.h"

class MomentCardRenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        target = graphics_test::Target::make(960, 540);
        if (!target) GTEST_SKIP() << "no GPU context could be made: the cards cannot be rendered";
        target->text->warmNewKeysSynchronously = true;
        atlas = board_test::flatAtlas(target->ctx->device);
        blank = target->render([](Draw&) {});
    }
    platform::image::BgraImage render(const std::function<void(Draw&)>& draw, const std::string& png) {
        auto scene = [&](Draw& d) {
            d.atlas = atlas;
            draw(d);
        };
        target->render(scene);
        for (int i = 0; i < 400 && target->text->hasPendingWork(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto image = target->render(scene);
        overlay_test::savePng(image, png);
        return image;
    }
    static std::array<int, 4> at(const platform::image::BgraImage& image, float x, float y) {
        return board_test::px(image, x / 2, y / 2);
    }
    bool same(const platform::image::BgraImage& image, float x, float y) const {
        const auto a = at(image, x, y), b = at(blank, x, y);
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[size_t(i)] - b[size_t(i)]) > 3) return false;
        return true;
    }
    int brightIn(const platform::image::BgraImage& image, float x0, float y0, float x1, float y1) const {
        int n = 0;
        for (float y = y0; y < y1; y += 2)
            for (float x = x0; x < x1; x += 2)
                if (auto p = at(image, x, y); p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
        return n;
    }

    std::unique_ptr<graphics_test::Target> target;
    std::shared_ptr<CardAtlas> atlas;
    platform::image::BgraImage blank;
};
