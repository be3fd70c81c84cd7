// The GPU compositor on the real GL path (llvmpipe when there is no GPU),
// read back and checked against what the CPU computes for the same frames.
#include "video/compositor/metal_compositor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "overlay/animator/supernova_fx.h"
#include "overlay/moments/glass_frost_board.h"
#include "platform/image/png_encode.h"
#include "tests/platform/text/test_artifacts.h"
#include "tests/video/compositor/compositor_test_frames.h"
#include "video/codecs/colour/bt709_yuv420.h"
#include "video/compositor/compositor_shader_library.h"
#include "video/compositor/metal_compositor_blur.h"

namespace video {
namespace {

using namespace compositor_test;

constexpr double kOverlayNow = 5000.0;

class MetalCompositorTest : public ::testing::Test {
protected:
    void SetUp() override {
        MetalCompositor::Options options;
        options.clock = [this] { return clockNow; };
        options.overlayClock = [] { return kOverlayNow; };
        compositor = MetalCompositor::create(options);
        if (!compositor) GTEST_SKIP() << "no GL device";
        overlay::animator::setSupernovaStartTime(std::nullopt);
    }
    void TearDown() override { overlay::animator::setSupernovaStartTime(std::nullopt); }

    static void expectNear(const Pixel& actual, const Pixel& expected, int tolerance, const std::string& where) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[std::size_t(c)], expected[std::size_t(c)], tolerance) << where << " channel " << c;
    }
    static void save(const PixelBuffer& frame, const std::string& name) {
        ASSERT_TRUE(frame);
        auto written = platform::image::writePngFile(testArtifactsDir() / ("compositor_" + name + ".png"), toImage(*frame));
        EXPECT_TRUE(written) << name;
    }

    double clockNow = 100.0;
    std::unique_ptr<MetalCompositor> compositor;
};

Fill gradient(int width, int height) {
    return [width, height](int x, int y) {
        return Pixel{255 * y / std::max(1, height - 1), 128, 255 * x / std::max(1, width - 1), 255};
    };
}

// A premultiplied panel: a half-transparent blue box in the middle.
Fill panel(int width, int height) {
    return [width, height](int x, int y) {
        bool inside = x >= width / 4 && x < 3 * width / 4 && y >= height / 4 && y < 3 * height / 4;
        return inside ? Pixel{100, 20, 10, 128} : Pixel{0, 0, 0, 0};
    };
}

TEST_F(MetalCompositorTest, LibraryCompilesEveryEntry) {
    for (const char* fragment : {kCompositeFragment, kVideoLegFragment, kCrossfadeFragment, kStandaloneFragment,
                                 kVideoDissolveFragment, kCompositePlainFragment, kCompositeExactFragment,
                                 kPlanarYUVFragment})
        EXPECT_TRUE(compositor->hasPipeline(fragment)) << fragment;
}

// The encoder's own conversion of a BGRA frame on the CPU path.
std::vector<std::uint8_t> cpuNV12(const platform::surface::Surface& frame) {
    const int w = int(frame.width()), h = int(frame.height());
    std::vector<std::uint8_t> out(std::size_t(w) * h * 3 / 2);
    const auto view = frame.front();
    colour::bgraToYuv420({frame.planeData(view, 0), frame.plane(0).bytesPerRow, w, h},
                         colour::Yuv420Planes::nv12(out.data(), std::size_t(w), out.data() + std::size_t(w) * h, std::size_t(w)));
    return out;
}

TEST_F(MetalCompositorTest, PlanarFrameIsTheCpuPathsPictureWithinOneCodeValue) {
    const int w = 64, h = 36;
    // Hard edges and single-pixel detail, where the chroma filter shows.
    auto camera = surface(w, h, [](int x, int y) {
        const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
        if (x % 13 == 0 || y % 7 == 3) return Pixel{int(hash & 255), int((hash >> 8) & 255), int((hash >> 16) & 255), 255};
        return Pixel{x * 4, 200 - y * 5, (x + y) * 2, 255};
    });
    auto frame = compositor->composite(camera, image(w, h, panel(w, h)), false, CamGrade::neutral(), w, h);
    ASSERT_TRUE(frame);
    auto planar = compositor->planarFrame(frame);
    ASSERT_TRUE(planar);
    ASSERT_EQ(planar->pixelFormat(), platform::surface::PixelFormat::nv12);
    const auto expected = cpuNV12(*frame);
    const auto view = planar->front();
    const std::uint8_t* luma = planar->planeData(view, 0);
    const std::uint8_t* chroma = planar->planeData(view, 1);
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int actual = i < std::size_t(w) * h ? luma[i] : chroma[i - std::size_t(w) * h];
        worst = std::max(worst, std::abs(actual - int(expected[i])));
        if (std::abs(actual - int(expected[i])) > 1) {
            ADD_FAILURE() << (i < std::size_t(w) * h ? "Y" : "CbCr") << " byte " << i << ": " << actual << " vs "
                          << int(expected[i]);
            break;
        }
    }
    EXPECT_LE(worst, 1);
}

TEST_F(MetalCompositorTest, PlanarFrameOnlyForItsOwnCompositesOfAFittingSize) {
    auto camera = surface(64, 36, solid(Pixel{10, 20, 30, 255}));
    EXPECT_FALSE(compositor->planarFrame(camera)) << "not drawn by this compositor";
    EXPECT_FALSE(compositor->planarFrame(nullptr));
    auto odd = compositor->composite(camera, image(60, 34, solid(Pixel{0, 0, 0, 0})), false, CamGrade::neutral(), 60, 34);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(compositor->planarFrame(odd)) << "60x34 does not pack four samples to a texel";
}

TEST_F(MetalCompositorTest, PlainCompositeIsPremultipliedOverOnOpaqueOutput) {
    const int w = 32, h = 18;
    auto camera = surface(w, h, gradient(w, h));
    auto overlayImage = image(w, h, panel(w, h));
    auto frame = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), w, h);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width(), std::uint32_t(w));
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 5) {
            Pixel cam = gradient(w, h)(x, y), ov = panel(w, h)(x, y);
            Pixel expected;
            for (int c = 0; c < 3; ++c)
                expected[std::size_t(c)] = int(std::lround(ov[std::size_t(c)] + cam[std::size_t(c)] * (255 - ov[3]) / 255.0));
            expected[3] = 255;
            expectNear(at(*frame, x, y), expected, 2, "(" + std::to_string(x) + "," + std::to_string(y) + ")");
        }
    save(frame, "plain_composite");

    // The overlay as a shared surface gives the same frame.
    auto overlaySurface = surface(w, h, panel(w, h));
    auto fromSurface = compositor->composite(camera, overlaySurface, false, CamGrade::neutral(), w, h);
    ASSERT_TRUE(fromSurface);
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) expectNear(at(*fromSurface, x, y), at(*frame, x, y), 1, "surface overlay");
}

TEST_F(MetalCompositorTest, AspectFitBarsNeverStretch) {
    struct Case {
        int srcW, srcH;
        std::vector<int> barColumns, barRows;  // of a 16 × 9 output
        const char* name;
    };
    const Case cases[] = {
        {12, 9, {0, 1, 14, 15}, {}, "pillarbox_4x3"},   // 12.5 % of the width each side
        {24, 10, {}, {0, 8}, "letterbox_2_39"},        // 2.4:1
        {1780, 1000, {}, {}, "near_16x9"},             // 1.78 vs 1.7778: within 0.005
    };
    const Pixel colour{40, 160, 220, 255};
    for (const auto& c : cases) {
        auto camera = surface(c.srcW, c.srcH, solid(colour));
        CamGrade grade = CamGrade::neutral();
        grade.enabled = 1;
        auto frame = compositor->compositeVideoOnly(camera, grade, 16, 9);
        ASSERT_TRUE(frame) << c.name;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x) {
                bool bar = std::count(c.barColumns.begin(), c.barColumns.end(), x) ||
                           std::count(c.barRows.begin(), c.barRows.end(), y);
                expectNear(at(*frame, x, y), bar ? Pixel{0, 0, 0, 255} : colour, 2,
                           std::string(c.name) + " (" + std::to_string(x) + "," + std::to_string(y) + ")");
            }
        save(frame, c.name);
    }
}

TEST_F(MetalCompositorTest, CrossfadeMovesFromOldOverlayToNew) {
    const int w = 16, h = 8;
    auto camera = surface(w, h, solid({0, 0, 200, 255}));
    auto oldOverlay = image(w, h, solid({0, 200, 0, 200}));
    auto newOverlay = image(w, h, solid({100, 0, 0, 100}));
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        auto frame = compositor->crossfade(camera, oldOverlay, newOverlay, CamGrade::neutral(), w, h, progress);
        ASSERT_TRUE(frame) << progress;
        double a = 200 + (100 - 200) * progress;
        Pixel expected{int(std::lround(0 + 100 * progress)), int(std::lround(200 - 200 * progress)),
                       int(std::lround(200 * (255 - a) / 255.0)), 255};
        expectNear(at(*frame, 5, 3), expected, 2, "progress " + std::to_string(progress));
        if (progress == 0.5f) save(frame, "crossfade_half");
    }
}

TEST_F(MetalCompositorTest, DissolveMixesOpaqueFramesAndRefusesSizeChange) {
    auto from = surface(20, 10, solid({0, 0, 240, 255}));
    auto to = surface(20, 10, solid({240, 0, 0, 255}));
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        auto frame = compositor->dissolve(from, to, progress);
        ASSERT_TRUE(frame);
        expectNear(at(*frame, 7, 4), {int(240 * progress), 0, int(240 * (1 - progress)), 255}, 2, "dissolve");
    }
    EXPECT_FALSE(compositor->dissolve(surface(32, 18, solid({0, 0, 0, 255})), to, 0.5f));
}

TEST_F(MetalCompositorTest, StandaloneIsTheOverlayOverBlack) {
    auto picture = image(8, 8, [](int x, int) { return x < 4 ? Pixel{0, 0, 0, 0} : Pixel{50, 60, 70, 128}; });
    auto frame = compositor->renderStandalone(picture);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 8u);
    expectNear(at(*frame, 1, 1), {0, 0, 0, 255}, 0, "transparent");
    expectNear(at(*frame, 6, 1), {50, 60, 70, 255}, 1, "panel");
}

TEST_F(MetalCompositorTest, IntroRuleWinsOverSupernovaAndKeepsOverlayAlpha) {
    auto camera = surface(16, 9, solid({10, 200, 10, 255}));
    auto overlayImage = image(16, 9, solid({20, 30, 40, 90}));
    overlay::animator::setSupernovaStartTime(kOverlayNow - 1.85);  // t = 0, the detonation
    auto intro = compositor->composite(camera, overlayImage, true, CamGrade::neutral(), 16, 9);
    ASSERT_TRUE(intro);
    expectNear(at(*intro, 8, 4), {20, 30, 40, 90}, 1, "intro");

    auto nova = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 16, 9);
    overlay::animator::setSupernovaStartTime(kOverlayNow - 4.25);  // over
    auto after = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 16, 9);
    ASSERT_TRUE(nova && after);
    // The flash at the detonation brightens the frame; afterwards it is the plain over.
    EXPECT_GT(at(*nova, 8, 4)[1], at(*after, 8, 4)[1] + 10);
    expectNear(at(*after, 8, 4), {int(20 + 10 * 165 / 255.0), int(30 + 200 * 165 / 255.0), int(40 + 10 * 165 / 255.0), 255},
               2, "after");
}

TEST_F(MetalCompositorTest, LightLaneWithoutEmittedLightIsTheOrdinaryOver) {
    auto camera = surface(16, 9, gradient(16, 9));
    auto overlayImage = image(16, 9, panel(16, 9));
    auto plain = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 16, 9);
    overlay::moments::GlassFrostBoard::shared().publishLightLane(kOverlayNow);
    auto lane = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 16, 9);
    // A room light over the whole frame brightens what is there.
    std::array<Float4, 8> lights{};
    lights[0] = {0.5f, 0.5f, 10.0f, 10.0f};
    lights[1] = {1.0f, 1.0f, 1.0f, 0.5f};
    overlay::moments::GlassFrostBoard::shared().publishLights(lights, 1, kOverlayNow);
    auto lit = compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 16, 9);
    overlay::moments::GlassFrostBoard::shared().publishLights({}, 0, -1e9);
    overlay::moments::GlassFrostBoard::shared().publishLightLane(-1e9);
    ASSERT_TRUE(plain && lane && lit);
    for (int x = 0; x < 16; x += 3) expectNear(at(*lane, x, 2), at(*plain, x, 2), 1, "lane");
    // A strength of 0.5 at the light's centre: video × 1.5.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(at(*lit, 1, 1)[c], std::min(255.0, at(*plain, 1, 1)[c] * 1.5), 2) << c;
}

TEST_F(MetalCompositorTest, VideoLegHistoryFollowsCropAndSize) {
    auto camera = surface(32, 18, gradient(32, 18));
    CamGrade grade = CamGrade::neutral();
    grade.enabled = 1;
    grade.denoise = 0.5f;
    auto run = [&](int w, int h) {
        auto frame = compositor->compositeVideoOnly(camera, grade, w, h);
        EXPECT_TRUE(frame);
        return compositor->lastHistoryFlag();
    };
    EXPECT_EQ(run(32, 18), 0.0f);  // new textures
    EXPECT_EQ(run(32, 18), 1.0f);
    grade.zoom = 1.5f;
    EXPECT_EQ(run(32, 18), 0.0f);  // punch-in changed
    EXPECT_EQ(run(32, 18), 1.0f);
    EXPECT_EQ(run(16, 9), 0.0f);  // output size changed
    compositor->invalidateVideoLegHistory();
    EXPECT_EQ(run(16, 9), 0.0f);  // the source changed
    // With the grade off no leg pass runs.
    grade.enabled = 0;
    EXPECT_TRUE(compositor->compositeVideoOnly(camera, grade, 16, 9));
}

TEST_F(MetalCompositorTest, OutputPoolReusesFramesAndCapsOutstanding) {
    auto camera = surface(16, 9, solid({1, 2, 3, 255}));
    const platform::surface::Surface* first = nullptr;
    {
        auto frame = compositor->compositeVideoOnly(camera, CamGrade::neutral(), 16, 9);
        ASSERT_TRUE(frame);
        first = frame.get();
    }
    auto again = compositor->compositeVideoOnly(camera, CamGrade::neutral(), 16, 9);
    EXPECT_EQ(again.get(), first);  // the released frame came back
    std::vector<PixelBuffer> held{again};
    while (held.size() < 16) {
        held.push_back(compositor->makeOutputBuffer(16, 9));
        ASSERT_TRUE(held.back());
    }
    EXPECT_FALSE(compositor->compositeVideoOnly(camera, CamGrade::neutral(), 16, 9));  // the seventeenth
    held.pop_back();
    EXPECT_TRUE(compositor->compositeVideoOnly(camera, CamGrade::neutral(), 16, 9));
}

TEST_F(MetalCompositorTest, MissingCrossfadePipelineLeavesCompositeWorking) {
    compositor->dropPipelineForTesting(kCrossfadeFragment);
    auto camera = surface(8, 8, solid({1, 2, 3, 255}));
    auto overlayImage = image(8, 8, solid({0, 0, 0, 0}));
    EXPECT_FALSE(compositor->crossfade(camera, overlayImage, overlayImage, CamGrade::neutral(), 8, 8, 0.5f));
    EXPECT_TRUE(compositor->composite(camera, overlayImage, false, CamGrade::neutral(), 8, 8));
}

TEST_F(MetalCompositorTest, BadShaderTextLeavesNoCompositor) {
    MetalCompositor::Options options;
    options.shaderSource = "#ifdef FC_FRAGMENT\nvoid compositeFragment() { not glsl }\n#endif\n";
    EXPECT_FALSE(MetalCompositor::create(options));
    MetalCompositor::Options noDevice;
    noDevice.device = [] { return platform::Result<std::shared_ptr<platform::gpu::Device>, std::string>(platform::Err(std::string("none"))); };
    EXPECT_FALSE(MetalCompositor::create(noDevice));
}

TEST_F(MetalCompositorTest, BlurKernelsByWholeSigma) {
    const std::pair<float, std::int64_t> keys[] = {{0.4f, 1}, {2.5f, 3}, {3.49f, 3}, {-2.0f, 1}, {34.56f, 35}};
    for (auto [sigma, key] : keys) EXPECT_EQ(MetalCompositor::blurKernelKey(sigma), key) << sigma;

    const int w = 64, h = 36;
    auto edge = surface(w, h, [](int x, int) { return x < 32 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255}; });
    auto blurred = compositor->blur(edge, 2.5f);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(compositor->blurKernelSigmas(), (std::set<std::int64_t>{3}));
    ASSERT_TRUE(compositor->blur(edge, 3.49f));
    EXPECT_EQ(compositor->blurKernelSigmas(), (std::set<std::int64_t>{3}));  // reused
    // Far from the edge the picture keeps its value; at the edge it is soft and monotonic.
    expectNear(at(*blurred, 2, 18), {0, 0, 0, 255}, 2, "dark side");
    expectNear(at(*blurred, 61, 18), {255, 255, 255, 255}, 2, "light side");
    int left = at(*blurred, 30, 18)[1], middleLeft = at(*blurred, 31, 18)[1], middleRight = at(*blurred, 32, 18)[1];
    EXPECT_GT(left, 10);
    EXPECT_LT(middleRight, 245);
    EXPECT_LE(left, middleLeft);
    EXPECT_LE(middleLeft, middleRight);
    EXPECT_FALSE(compositor->blur(edge, std::nanf("")));

    // A large sigma runs on a coarser level and still keeps a flat picture flat.
    auto flat = surface(w, h, solid({90, 120, 150, 255}));
    auto wide = compositor->blur(flat, 12.0f);
    ASSERT_TRUE(wide);
    expectNear(at(*wide, 40, 20), {90, 120, 150, 255}, 2, "flat");
    auto wideEdge = compositor->blur(edge, 12.0f);
    ASSERT_TRUE(wideEdge);
    save(wideEdge, "blur_sigma12");
}

TEST(GaussianBlurKernel, LevelKeepsAtLeastTwoTexelsOfGaussian) {
    auto device = platform::gpu::Device::create();
    if (!device) GTEST_SKIP() << "no GL device";
    GaussianBlurKernel small(**device, 3), large(**device, 35);
    EXPECT_EQ(small.level(), 0u);
    EXPECT_GE(large.level(), 2u);
    float sum = small.weights()[0];
    for (std::size_t i = 1; i < small.weights().size(); ++i) sum += 2 * small.weights()[i];
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_LE(large.radius(), GaussianBlurKernel::kMaxRadius);
}

}  // namespace
}  // namespace video
namespace video {
TEST(CompositorShaderLibrary, CompilesOnTheDevice) {
    auto device = platform::gpu::Device::create();
    if (!device) GTEST_SKIP() << "no GL device";
    auto library = (*device)->makeLibrary(std::string(compositorShaderSource()));
    ASSERT_TRUE(library) << library.error();
    for (const auto& name : compositorShaderEntryNames()) EXPECT_TRUE((*library)->hasFunction(name)) << name;
}
}  // namespace video
