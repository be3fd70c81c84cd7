// The scene-cut dissolve and the between-hands feed blur under manual time,
// with the GPU work stood in by recording functions.
#include <gtest/gtest.h>

#include "overlay/graphics/telestrator_store.h"
#include "tests/video/compositor/compositor_test_frames.h"
#include "video/compositor/feed_blur.h"
#include "video/compositor/scene_cut_dissolve.h"

namespace video {
namespace {

using namespace compositor_test;

class SceneCutDissolveTest : public ::testing::Test {
protected:
    std::shared_ptr<SceneCutDissolve> make(bool enabled = true) {
        SceneCutDissolve::Options options;
        options.tcpQueue = queue;
        options.previousTickVideoBuffer = [this] { return previous; };
        options.clock = [this] { return now; };
        options.dissolver = [this](const PixelBuffer& from, const PixelBuffer&, float progress) -> PixelBuffer {
            progresses.push_back(progress);
            return failDissolve ? nullptr : from;
        };
        options.enabled = enabled;
        return SceneCutDissolve::create(options);
    }
    void cut(SceneCutDissolve& dissolve) {
        dissolve.noteSceneCut();
        queue.sync([] {});
    }

    platform::dispatch::DispatchQueue queue{"test.compositor.tcp"};
    PixelBuffer previous;
    double now = 1000;
    bool failDissolve = false;
    std::vector<float> progresses;
    PixelBuffer frame = surface(4, 4, solid({1, 2, 3, 255}));
};

TEST_F(SceneCutDissolveTest, NoDissolveBeforeAnyFrame) {
    auto dissolve = make();
    cut(*dissolve);
    EXPECT_FALSE(dissolve->running());
    EXPECT_EQ(dissolve->applySceneDissolve(frame), frame);
}

TEST_F(SceneCutDissolveTest, CutsWithinADissolveDoNotRestartIt) {
    auto dissolve = make();
    previous = surface(4, 4, solid({9, 9, 9, 255}));
    cut(*dissolve);
    ASSERT_TRUE(dissolve->running());
    EXPECT_EQ(dissolve->startedAt(), 1000);
    now += 0.1;
    cut(*dissolve);
    EXPECT_EQ(dissolve->startedAt(), 1000);
    EXPECT_EQ(dissolve->applySceneDissolve(frame), previous);  // blended (the stand-in answers "from")
    EXPECT_FLOAT_EQ(progresses.back(), 0.5f);
    now = 1000.3;
    cut(*dissolve);
    EXPECT_DOUBLE_EQ(dissolve->startedAt(), 1000.3);
    now = 1000.6;
    EXPECT_EQ(dissolve->applySceneDissolve(frame), frame);  // over
    EXPECT_FALSE(dissolve->running());
}

TEST_F(SceneCutDissolveTest, FailedDissolveEndsAtOnce) {
    auto dissolve = make();
    previous = frame;
    cut(*dissolve);
    failDissolve = true;
    now += 0.05;
    EXPECT_EQ(dissolve->applySceneDissolve(frame), frame);
    EXPECT_FALSE(dissolve->running());
}

TEST_F(SceneCutDissolveTest, DisabledStillClearsTheTelestrator) {
    auto& store = overlay::graphics::TelestratorStore::shared();
    store.addStroke({{{0.1f, 0.2f}}, "red"});
    auto dissolve = make(false);
    previous = frame;
    cut(*dissolve);
    EXPECT_TRUE(store.strokes().empty());
    EXPECT_FALSE(dissolve->running());
}

TEST(SceneCutDissolveMix, CubicEaseInOut) {
    const std::pair<double, float> cases[] = {{-0.1, 0}, {0, 0}, {0.25, 0.0625f}, {0.5, 0.5f}, {0.75, 0.9375f}, {1, 1}, {1.5, 1}};
    for (auto [p, mix] : cases) EXPECT_NEAR(SceneCutDissolve::mix(p), mix, 1e-6) << p;
}

TEST(FeedBlur, RampsWithTheFlagAndBlursAboveOnePixel) {
    double now = 50;
    bool flag = false;
    std::vector<float> sigmas;
    FeedBlur blur([&] { return now; },
                  [&](const PixelBuffer& frame, float sigma) {
                      sigmas.push_back(sigma);
                      return frame;
                  },
                  [&] { return flag; });
    auto frame = surface(2, 1080, solid({0, 0, 0, 255}));
    EXPECT_EQ(blur.applyFeedBlur(frame), frame);  // first tick: no step
    flag = true;
    for (int i = 0; i < 4; ++i) {
        now += 0.1;
        blur.applyFeedBlur(frame);
    }
    EXPECT_FLOAT_EQ(blur.amount(), 1.0f);  // 0.4 s to rise fully
    ASSERT_FALSE(sigmas.empty());
    EXPECT_NEAR(sigmas.back(), 34.56f, 1e-3);
    flag = false;
    now += 10;  // a long pause counts as 0.1 s
    blur.applyFeedBlur(frame);
    EXPECT_NEAR(blur.amount(), 0.6f, 1e-6);
    now += 0.1;
    blur.applyFeedBlur(frame);
    now += 0.05;
    blur.applyFeedBlur(frame);
    EXPECT_NEAR(blur.amount(), 0.0f, 1e-6);  // 0.25 s to fall fully
    sigmas.clear();
    now += 0.1;
    EXPECT_EQ(blur.applyFeedBlur(frame), frame);
    EXPECT_TRUE(sigmas.empty());
}

TEST(FeedBlur, RadiusThresholds) {
    EXPECT_EQ(FeedBlur::radiusFor(0.01f, 1080), 0.0f);
    EXPECT_EQ(FeedBlur::radiusFor(0.028f, 1080), 0.0f);  // under one pixel
    EXPECT_GT(FeedBlur::radiusFor(0.03f, 1080), 1.0f);
    EXPECT_NEAR(FeedBlur::radiusFor(1.0f, 1080), 34.56f, 1e-3);
}

}  // namespace
}  // namespace video
