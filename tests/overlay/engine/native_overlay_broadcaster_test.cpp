#include "overlay/engine/native_overlay_iosurface_broadcaster.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "overlay/engine/metal_overlay_renderer.h"
#include "overlay/engine/native_overlay_broadcast_preview.h"
#include "platform/dispatch/main_queue.h"
#include "platform/gpu/display_link.h"
#include "platform/gpu/display_link_driver.h"
#include "platform/surface/surface.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace {

using platform::dispatch::MainQueue;
using platform::gpu::DisplayLink;
using platform::surface::Surface;

// What the test overlay draws: one square whose colour the test sets.
struct Scene {
    std::array<float, 4> color{1, 0, 0, 1};
};

// One paused vertical overlay front object, shared by the tests of this file
// (building its pipelines is the slow part). Frames are drawn by hand.
struct SharedOverlay {
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    std::shared_ptr<MetalOverlayRenderer> front;

    SharedOverlay() {
        front = std::make_shared<MetalOverlayRenderer>(OverlayDescriptor::shortsDefault(), "shorts-preview");
        front->rendererOptions.programWidth = 1920;
        // A pinned overlay clock: every forced frame is drawn, none is paced away.
        front->rendererOptions.clockPin = [] { return std::optional<double>(1000.0); };
        auto drawn = scene;
        front->rendererOptions.drawScene = [drawn](NativeOverlayRenderer& r, OverlayEncoder& e) {
            const float size[2] = {1080, 1920};
            auto v = overlay_test::quad(100, 100, 300, 300, drawn->color);
            e.setRenderPipelineState(r.solidPSO);
            e.setVertexBytes(v.data(), v.size() * sizeof v[0], 0);
            e.setVertexBytes(size, sizeof size, 1);
            e.drawPrimitives(platform::gpu::PrimitiveType::triangle, 0, 6);
        };
        front->pause();
        front->start();
    }
    void drawFrame(std::array<float, 4> color) {
        scene->color = color;
        front->nativeHost->tick(true);
    }
    static SharedOverlay& get() {
        static SharedOverlay overlay;
        return overlay;
    }
};

class BroadcasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::adoptCurrentThread();
        // A display that never refreshes: the tests tick by hand.
        DisplayLink::setDisplaySleeping(true);
        NativeOverlayIOSurfaceBroadcaster::Environment env;
        env.broadcastRenderer = [this] { return renderer; };
        env.lastProgramFrame = [this] { return programFrame; };
        env.supernovaStart = [this] { return supernovaStart; };
        env.makeClock = [this]() -> std::shared_ptr<platform::gpu::DisplayLinkDriver> {
            ++clocksMade;
            return platform::gpu::DisplayLinkDriver::create(false);
        };
        env.now = [this] { return clock; };
        env.log = [this](std::string_view line, Log::Level level) { lines.push_back({std::string(line), level}); };
        broadcaster = NativeOverlayIOSurfaceBroadcaster::create(std::move(env));
    }
    void TearDown() override {
        MainQueue::drain();
        DisplayLink::setDisplaySleeping(false);
        DisplayLink::setDisplayPresent(true);
    }

    std::shared_ptr<NativeBroadcastPreviewHostView> shownView() {
        auto view = NativeOverlayBroadcastPreview::makeView(*broadcaster);
        view->frame = {0, 0, 540, 960};
        view->inWindow = true;
        view->layout();
        return view;
    }
    // Lines of the log that contain the text.
    std::vector<std::string> linesWith(std::string_view text) const {
        std::vector<std::string> found;
        for (const auto& [line, level] : lines)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    static std::array<uint8_t, 4> pixelOf(const Surface& surface, int x, int y) {
        return overlay_test::pixel(overlay_test::readSurface(surface), x, y);
    }

    std::shared_ptr<NativeOverlayIOSurfaceBroadcaster> broadcaster;
    std::shared_ptr<MetalOverlayRenderer> renderer;
    std::shared_ptr<Surface> programFrame;
    std::optional<double> supernovaStart;
    double clock = 10'000;
    int clocksMade = 0;
    std::vector<std::pair<std::string, Log::Level>> lines;
};

TEST_F(BroadcasterTest, PreviewConsumersReadTheOverlaySurfaceWithItsSeedAdvancing) {
    auto& overlay = SharedOverlay::get();
    ASSERT_TRUE(overlay.front->nativeHost);
    renderer = overlay.front;
    auto first = shownView();
    auto second = shownView();
    EXPECT_EQ(clocksMade, 1);  // one clock for every preview

    overlay.drawFrame({1, 0, 0, 1});
    broadcaster->broadcastTick();
    EXPECT_TRUE(broadcaster->paintInFlight());
    MainQueue::drain();
    EXPECT_FALSE(broadcaster->paintInFlight());
    const auto surface = first->layer->contents();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface, overlay.front->latestPreviewIOSurface());  // the renderer's own surface, no copy
    EXPECT_EQ(second->layer->contents(), surface);
    EXPECT_EQ(broadcaster->lastPaintedViews(), 2);
    EXPECT_TRUE(first->didReceiveFirstSurface);
    const auto red = pixelOf(*surface, 200, 200);
    EXPECT_EQ(red[2], 255);
    EXPECT_EQ(red[1], 0);
    const std::uint32_t redSeed = surface->seed();

    // Nothing new: however many ticks pass, no paint is scheduled.
    const auto assignments = first->layer->contentsAssignments();
    for (int i = 0; i < 5; ++i) broadcaster->broadcastTick();
    EXPECT_FALSE(broadcaster->paintInFlight());
    MainQueue::drain();
    EXPECT_EQ(first->layer->contentsAssignments(), assignments);

    overlay.drawFrame({0, 1, 0, 1});
    broadcaster->broadcastTick();
    MainQueue::drain();
    EXPECT_EQ(first->layer->contents(), surface);
    EXPECT_GT(first->layer->contentsAssignments(), assignments);  // handed again to be read again
    EXPECT_NE(surface->seed(), redSeed);
    const auto image = overlay_test::readSurface(*second->layer->contents());
    overlay_test::savePng(image, "broadcaster_preview_consumer.png");
    const auto green = overlay_test::pixel(image, 200, 200);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[2], 0);

    const auto firstLines = linesWith("FIRST surface broadcast");
    ASSERT_EQ(firstLines.size(), 1u);
    EXPECT_NE(firstLines[0].find(" 1080\u00D71920, subscribers=2, validWindowViews=2, painted=2"), std::string::npos)
        << firstLines[0];
}

TEST_F(BroadcasterTest, SubscriptionsStartAndStopOneClock) {
    EXPECT_FALSE(broadcaster->hasDisplayLink());
    auto a = std::make_shared<NativeBroadcastPreviewHostView>(LayerRect{}, broadcaster);
    auto b = std::make_shared<NativeBroadcastPreviewHostView>(LayerRect{}, broadcaster);
    broadcaster->subscribe(a);
    broadcaster->subscribe(a);
    EXPECT_EQ(broadcaster->subscriberCount(), 1u);
    EXPECT_TRUE(broadcaster->hasDisplayLink());
    broadcaster->subscribe(b);
    EXPECT_EQ(clocksMade, 1);

    NativeOverlayBroadcastPreview::dismantleView(*a);
    EXPECT_EQ(broadcaster->subscriberCount(), 1u);
    EXPECT_TRUE(broadcaster->hasDisplayLink());
    NativeOverlayBroadcastPreview::dismantleView(*b);
    EXPECT_FALSE(broadcaster->hasDisplayLink());

    // A view that goes away without unsubscribing keeps the clock running
    // until an unsubscription empties the list; destroying the last view is one.
    auto c = std::make_shared<NativeBroadcastPreviewHostView>(LayerRect{}, broadcaster);
    auto d = std::make_shared<NativeBroadcastPreviewHostView>(LayerRect{}, broadcaster);
    broadcaster->subscribe(c);
    broadcaster->subscribe(d);
    EXPECT_EQ(clocksMade, 2);
    std::weak_ptr<NativeBroadcastPreviewHostView> gone = c;
    c.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(broadcaster->subscriberCount(), 1u);  // swept by its own destruction
    EXPECT_TRUE(broadcaster->hasDisplayLink());
    d.reset();
    EXPECT_EQ(broadcaster->subscriberCount(), 0u);
    EXPECT_FALSE(broadcaster->hasDisplayLink());
}

TEST_F(BroadcasterTest, AClockThatCannotBeMadeIsLoggedAndTriedAgain) {
    DisplayLink::setDisplayPresent(false);
    auto view = shownView();
    EXPECT_FALSE(broadcaster->hasDisplayLink());
    EXPECT_EQ(linesWith("DisplayLinkDriver init failed — preview will not update").size(), 1u);
    EXPECT_EQ(lines.back().second, Log::Level::error);

    DisplayLink::setDisplayPresent(true);
    auto other = shownView();
    EXPECT_TRUE(broadcaster->hasDisplayLink());
}

TEST_F(BroadcasterTest, TheRealClockPaintsSubscribedViews) {
    auto& overlay = SharedOverlay::get();
    renderer = overlay.front;
    DisplayLink::setDisplaySleeping(false);
    auto view = shownView();
    overlay.drawFrame({0, 0, 1, 1});
    const auto expected = overlay.front->latestPreviewIOSurface()->seed();
    ASSERT_TRUE(MainQueue::runUntil(
        [&] { return view->layer->contents() && view->layer->contents()->seed() == expected; }, std::chrono::seconds(10)));
    EXPECT_EQ(pixelOf(*view->layer->contents(), 200, 200)[0], 255);
    NativeOverlayBroadcastPreview::dismantleView(*view);
    EXPECT_FALSE(broadcaster->hasDisplayLink());
    EXPECT_FALSE(view->layer->contents());
}

TEST_F(BroadcasterTest, FailedTicksAreCountedAndLoggedAtMostEveryFiveSeconds) {
    auto view = shownView();
    broadcaster->broadcastTick();  // the first failure writes at once
    auto failures = linesWith("tick failed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "[NativeOverlayIOSurfaceBroadcaster] tick failed (1x in last 5s): broadcastMetalRenderer=nil");
    EXPECT_EQ(lines.back().second, Log::Level::warning);

    clock += 1;
    renderer = std::make_shared<MetalOverlayRenderer>(OverlayDescriptor::shortsDefault());  // never started
    broadcaster->broadcastTick();
    broadcaster->broadcastTick();
    clock += 3.5;
    broadcaster->broadcastTick();
    EXPECT_EQ(linesWith("tick failed").size(), 1u);
    clock += 0.5;  // 5 s after the last line
    broadcaster->broadcastTick();
    failures = linesWith("tick failed");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1],
              "[NativeOverlayIOSurfaceBroadcaster] tick failed (4x in last 5s): latestPreviewIOSurface+latestIOSurface=nil");
    EXPECT_TRUE(linesWith("diag").empty());  // failed ticks write no diagnostics
    EXPECT_FALSE(broadcaster->paintInFlight());
}

TEST_F(BroadcasterTest, DiagnosticsAreWrittenOnChangeAtMostEveryFiveSeconds) {
    auto& overlay = SharedOverlay::get();
    renderer = overlay.front;
    auto view = shownView();
    broadcaster->broadcastTick();  // the window runs from time 0: both rates are 0.0
    auto diag = linesWith("diag");
    ASSERT_EQ(diag.size(), 1u);
    EXPECT_EQ(diag[0],
              "[NativeOverlayIOSurfaceBroadcaster] diag — subscribers=0, validWindowViews=0, painted=0 | ticks/s=0.0 | "
              "freshFrames/s=0.0 | distinctSurfaceIDs=1");
    MainQueue::drain();

    // 5 s of 10 ticks with 5 fresh frames: the painted count changed.
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) overlay.drawFrame({float(i) / 10, 0, 0, 1});
        clock += 0.5;
        broadcaster->broadcastTick();
        MainQueue::drain();
    }
    diag = linesWith("diag");
    ASSERT_EQ(diag.size(), 2u);
    EXPECT_NE(diag[1].find("subscribers=1, validWindowViews=1, painted=1 | ticks/s=2.0 | freshFrames/s=1.0"),
              std::string::npos)
        << diag[1];

    // The same counts and rate again: no line.
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) overlay.drawFrame({0, float(i) / 10, 0, 1});
        clock += 0.5;
        broadcaster->broadcastTick();
        MainQueue::drain();
    }
    EXPECT_EQ(linesWith("diag").size(), 2u);
}

TEST_F(BroadcasterTest, RefreshNowRepaintsAndTheNextTickCountsAFreshFrame) {
    auto& overlay = SharedOverlay::get();
    renderer = overlay.front;
    auto view = shownView();
    auto hidden = NativeOverlayBroadcastPreview::makeView(*broadcaster);  // not in a window
    broadcaster->broadcastTick();
    MainQueue::drain();
    broadcaster->broadcastTick();
    EXPECT_FALSE(broadcaster->paintInFlight());  // seed unchanged

    const auto before = view->layer->contentsAssignments();
    broadcaster->refreshNow();  // at once on the main thread
    EXPECT_GT(view->layer->contentsAssignments(), before);
    EXPECT_FALSE(hidden->layer->contents());
    EXPECT_EQ(broadcaster->lastPaintedSubscribers(), 2);
    EXPECT_EQ(broadcaster->lastPaintedViews(), 1);
    broadcaster->broadcastTick();
    EXPECT_TRUE(broadcaster->paintInFlight());

    // A fresh frame while that paint is queued: counted, but no second paint.
    overlay.drawFrame({0.5f, 0.5f, 0, 1});
    broadcaster->broadcastTick();
    MainQueue::drain();
    EXPECT_FALSE(broadcaster->paintInFlight());
    broadcaster->broadcastTick();
    EXPECT_FALSE(broadcaster->paintInFlight());  // the new seed was already seen
}

TEST(BroadcasterProgramOpacity, FollowsTheSupernovaFade) {
    struct Case {
        double elapsed;
        std::optional<float> opacity;
    };
    const Case cases[] = {{-0.1, std::nullopt}, {0, 0.0f}, {0.1, 0.5f}, {0.2, 1.0f},  {2, 1.0f},
                          {4.25, 1.0f},         {4.4, 0.5f}, {4.55, std::nullopt}, {9, std::nullopt}};
    for (const auto& c : cases) {
        const auto opacity = NativeOverlayIOSurfaceBroadcaster::programOpacity(c.elapsed);
        ASSERT_EQ(opacity.has_value(), c.opacity.has_value()) << c.elapsed;
        if (opacity) {
            EXPECT_NEAR(*opacity, *c.opacity, 1e-6) << c.elapsed;
        }
    }
}

TEST_F(BroadcasterTest, TheProgramPictureFadesInAndOutDuringTheSupernova) {
    auto& overlay = SharedOverlay::get();
    renderer = overlay.front;
    auto view = shownView();
    broadcaster->broadcastTick();
    MainQueue::drain();
    auto made = Surface::create(64, 36, platform::surface::PixelFormat::bgra);
    ASSERT_TRUE(made.ok());
    programFrame = *made;

    supernovaStart = clock - 0.1;
    broadcaster->broadcastTick();  // not fresh, yet painted: the program picture shows
    MainQueue::drain();
    EXPECT_TRUE(broadcaster->programShown());
    EXPECT_NEAR(view->programLayer->opacity, 0.5f, 1e-6);
    EXPECT_EQ(view->programLayer->contents(), programFrame);
    EXPECT_EQ(view->programBuffer, programFrame);
    EXPECT_EQ(view->programLayer->frame, view->layer->bounds());

    supernovaStart = clock - 2;
    broadcaster->broadcastTick();
    MainQueue::drain();
    EXPECT_FLOAT_EQ(view->programLayer->opacity, 1.0f);

    // No program frame to show: the layer is hidden, yet the next tick paints again.
    programFrame.reset();
    broadcaster->broadcastTick();
    MainQueue::drain();
    EXPECT_EQ(view->programLayer->opacity, 0.0f);
    EXPECT_FALSE(view->programBuffer);
    EXPECT_TRUE(broadcaster->programShown());
    programFrame = *made;

    supernovaStart = clock - 4.75;  // over: one paint hides it, then nothing
    broadcaster->broadcastTick();
    EXPECT_TRUE(broadcaster->paintInFlight());
    MainQueue::drain();
    EXPECT_FALSE(broadcaster->programShown());
    EXPECT_EQ(view->programLayer->opacity, 0.0f);
    EXPECT_FALSE(view->programLayer->contents());
    broadcaster->broadcastTick();
    EXPECT_FALSE(broadcaster->paintInFlight());

    // With a preview override the program picture never shows.
    supernovaStart = clock - 1;
    broadcaster->setPreviewOverrideRenderer(overlay.front);
    broadcaster->broadcastTick();
    EXPECT_FALSE(broadcaster->paintInFlight());
    EXPECT_FALSE(broadcaster->programShown());
    broadcaster->setPreviewOverrideRenderer(nullptr);
}

TEST(NativeBroadcastPreview, HostViewLayersLayoutAndDismantling) {
    MainQueue::adoptCurrentThread();
    NativeOverlayIOSurfaceBroadcaster::Environment env;
    env.makeClock = [] { return std::shared_ptr<platform::gpu::DisplayLinkDriver>(); };
    env.now = [] { return 0.0; };
    env.log = [](std::string_view, Log::Level) {};
    auto broadcaster = NativeOverlayIOSurfaceBroadcaster::create(env);
    auto view = NativeOverlayBroadcastPreview::makeView(*broadcaster);
    EXPECT_TRUE(view->hasLoggedMount);
    EXPECT_EQ(broadcaster->subscriberCount(), 1u);

    const auto& backing = *view->layer;
    EXPECT_EQ(backing.backgroundColor, PreviewLayer::clearColor);
    EXPECT_EQ(backing.contentsGravity, LayerContentsGravity::resizeAspect);
    EXPECT_EQ(backing.minificationFilter, LayerFilter::trilinear);
    EXPECT_EQ(backing.magnificationFilter, LayerFilter::linear);
    EXPECT_TRUE(backing.masksToBounds);
    ASSERT_EQ(backing.sublayers.size(), 1u);
    EXPECT_EQ(backing.sublayers[0], view->programLayer);
    EXPECT_FALSE(view->programLayer->backgroundColor);
    EXPECT_FALSE(view->programLayer->masksToBounds);
    EXPECT_EQ(view->programLayer->opacity, 0.0f);

    view->frame = {20, 30, 640, 360};
    view->layout();
    EXPECT_EQ(view->layer->frame, (LayerRect{0, 0, 640, 360}));
    EXPECT_EQ(view->programLayer->frame, (LayerRect{0, 0, 640, 360}));

    // Dismantling a preview whose program layer is hidden leaves that layer alone.
    const auto programAssignments = view->programLayer->contentsAssignments();
    NativeOverlayBroadcastPreview::dismantleView(*view);
    EXPECT_EQ(view->programLayer->contentsAssignments(), programAssignments);
    EXPECT_FALSE(view->layer->contents());
    EXPECT_EQ(view->layer->frame, LayerRect{});
    EXPECT_EQ(broadcaster->subscriberCount(), 0u);
}

}  // namespace
