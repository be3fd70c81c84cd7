// A frame drawn into a surface-backed texture reaches the surface, its seed
// advances, and other consumers read it: another device in the same share
// group, and another process through the fd.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/surface/surface.h"
#include "tests/platform/gpu/gpu_fixture.h"

using namespace platform::gpu;
using platform::surface::Surface;

namespace {

void clearTo(Device& dev, const std::shared_ptr<Texture>& texture, ClearColor color) {
    auto buffer = dev.makeCommandQueue()->makeCommandBuffer();
    RenderPassDescriptor pass;
    pass.colorAttachment = {texture, 0, LoadAction::clear, StoreAction::store, color};
    buffer->makeRenderCommandEncoder(pass)->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(buffer->status(), CommandBufferStatus::completed) << buffer->errorText();
}

TEST(SurfaceReadback, DrawnFrameReachesTheSurfaceAndItsConsumers) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(16, 8, platform::surface::PixelFormat::bgra);
    auto texture = dev->makeTexture({PixelFormat::bgra8Unorm, 16, 8, 1,
                                     textureUsageShaderRead | textureUsageRenderTarget, "NativeOverlay.PresentSurface(16x8)"},
                                    surface, 0);
    ASSERT_TRUE(texture.ok()) << texture.error();
    uint32_t seed = surface->seed();
    clearTo(*dev, *texture, {1, 0, 0, 1});
    EXPECT_NE(surface->seed(), seed);
    auto front = surface->front();
    EXPECT_EQ(front.data[0], 0);    // B
    EXPECT_EQ(front.data[2], 255);  // R
    uint32_t redSeed = surface->seed();
    clearTo(*dev, *texture, {0, 0, 1, 1});
    EXPECT_NE(surface->seed(), redSeed);
    EXPECT_EQ(surface->front().data[0], 255);

    // Another process maps the same memory through the fd.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mapped = Surface::fromFd(surface->fd());
        if (!mapped) _exit(2);
        auto view = (*mapped)->front();
        _exit(view.data[0] == 255 && view.data[2] == 0 && view.seed == surface->seed() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A consumer device of the same share group reads the GL texture itself.
    Device::Options options;
    options.shareWith = dev;
    auto consumer = Device::create(options);
    ASSERT_TRUE(consumer.ok()) << consumer.error();
    auto view = (*consumer)->makeSharedTexture(*texture);
    ASSERT_TRUE(view.ok()) << view.error();
    auto copy = *(*consumer)->makeTexture({PixelFormat::bgra8Unorm, 16, 8, 1, textureUsageShaderRead, "copy"});
    clearTo(*dev, *texture, {0, 1, 0, 1});
    auto buffer = (*consumer)->makeCommandQueue()->makeCommandBuffer();
    auto blit = buffer->makeBlitCommandEncoder();
    blit->copyTexture(*view, copy);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    uint8_t pixel[4];
    copy->getBytes(pixel, 4, {{15, 7}, {1, 1, 1}});
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST(SurfaceReadback, CpuWrittenSurfaceIsWhatTheGpuSamples) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(4, 4, platform::surface::PixelFormat::bgra);
    auto texture = *dev->makeTexture({PixelFormat::bgra8Unorm, 4, 4, 1, textureUsageShaderRead, "camera"}, surface, 0);
    uint8_t* frame = surface->beginWrite();
    for (size_t i = 0; i < 16; ++i) {
        frame[i * 4 + 0] = 10;
        frame[i * 4 + 1] = 20;
        frame[i * 4 + 2] = 30;
        frame[i * 4 + 3] = 255;
    }
    surface->endWrite();
    auto copy = *dev->makeTexture({PixelFormat::bgra8Unorm, 4, 4, 1, textureUsageShaderRead, "copy"});
    auto buffer = dev->makeCommandQueue()->makeCommandBuffer();
    auto blit = buffer->makeBlitCommandEncoder();
    blit->copyTexture(texture, copy);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    uint8_t pixel[4];
    copy->getBytes(pixel, 4, {{3, 3}, {1, 1, 1}});
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[2], 30);
}

std::shared_ptr<Texture> presentTexture(Device& dev, const std::shared_ptr<Surface>& surface) {
    auto made = dev.makeTexture({PixelFormat::bgra8Unorm, surface->width(), surface->height(), 1,
                                 textureUsageShaderRead | textureUsageRenderTarget, "present"},
                                surface, 0);
    EXPECT_TRUE(made.ok()) << made.error();
    return made ? *made : nullptr;
}

TEST(SurfaceReadback, FramesNobodyReadsStayOnTheGpuAndAReadGetsTheNewestWithItsSeed) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(16, 8, platform::surface::PixelFormat::bgra);
    auto texture = presentTexture(*dev, surface);
    ASSERT_TRUE(texture);
    const uint32_t initial = surface->publishedSeed();
    clearTo(*dev, texture, {1, 0, 0, 1});
    clearTo(*dev, texture, {0, 0, 1, 1});
    // Nothing was copied out for frames nobody looked at.
    EXPECT_EQ(surface->publishedSeed(), initial);
    EXPECT_TRUE(surface->hasPending());

    // One read brings in the newest frame only, with one new seed.
    auto view = surface->front();
    EXPECT_EQ(view.seed, initial + 1);
    EXPECT_EQ(view.data[0], 255);  // B
    EXPECT_EQ(view.data[2], 0);    // R
    EXPECT_EQ(view.data[3], 255);  // A
    EXPECT_FALSE(surface->hasPending());
    EXPECT_EQ(surface->seed(), view.seed);  // no new frame, no new seed

    // Readers on other threads get the newest frame too, every one of them.
    clearTo(*dev, texture, {0, 1, 0, 1});
    std::vector<std::thread> readers;
    std::vector<std::vector<uint8_t>> copies(3, std::vector<uint8_t>(surface->frameBytes()));
    std::vector<uint32_t> seeds(3);
    for (size_t i = 0; i < copies.size(); ++i)
        readers.emplace_back([&, i] { seeds[i] = surface->copyFrame(copies[i].data()); });
    for (auto& reader : readers) reader.join();
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(seeds[i], initial + 2);
        EXPECT_EQ(copies[i][1], 255);  // G
        EXPECT_EQ(copies[i][0], 0);
    }
}

TEST(SurfaceReadback, SurfaceHandedOutByFdGetsEveryFrameAtCompletion) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(8, 4, platform::surface::PixelFormat::bgra);
    auto texture = presentTexture(*dev, surface);
    ASSERT_TRUE(texture);
    clearTo(*dev, texture, {1, 0, 0, 1});
    const uint32_t beforeExport = surface->publishedSeed();
    ASSERT_GE(surface->fd(), 0);  // brings in the pending frame and marks the surface shared
    EXPECT_EQ(surface->publishedSeed(), beforeExport + 1);
    EXPECT_EQ(surface->publishedFront().data[2], 255);
    EXPECT_TRUE(surface->sharedOutOfProcess());

    clearTo(*dev, texture, {0, 0, 1, 1});
    // What another process sees, without anyone in this process asking.
    auto view = surface->publishedFront();
    EXPECT_EQ(view.seed, beforeExport + 2);
    EXPECT_EQ(view.data[0], 255);
    EXPECT_EQ(view.data[2], 0);
    EXPECT_FALSE(surface->hasPending());
}

TEST(SurfaceReadback, UnreadFrameOfAReleasedTextureStillReachesTheSurface) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(8, 4, platform::surface::PixelFormat::bgra);
    const uint32_t initial = surface->seed();
    {
        auto texture = presentTexture(*dev, surface);
        ASSERT_TRUE(texture);
        clearTo(*dev, texture, {0, 1, 0, 1});
    }
    auto view = surface->front();
    EXPECT_EQ(view.seed, initial + 1);
    EXPECT_EQ(view.data[1], 255);
}

TEST(SurfaceReadback, CpuFramePublishedAfterAnUnreadGpuFrameWins) {
    auto dev = gpu_test::device();
    ASSERT_TRUE(dev);
    auto surface = *Surface::create(4, 4, platform::surface::PixelFormat::bgra);
    auto texture = presentTexture(*dev, surface);
    ASSERT_TRUE(texture);
    clearTo(*dev, texture, {1, 0, 0, 1});
    uint8_t* frame = surface->beginWrite();
    std::memset(frame, 7, surface->frameBytes());
    const uint32_t cpuSeed = surface->endWrite();
    auto view = surface->front();
    EXPECT_EQ(view.seed, cpuSeed);
    EXPECT_EQ(view.data[2], 7);
    // The GPU now samples the CPU's frame, not its own older one.
    auto copy = *dev->makeTexture({PixelFormat::bgra8Unorm, 4, 4, 1, textureUsageShaderRead, "copy"});
    auto buffer = dev->makeCommandQueue()->makeCommandBuffer();
    auto blit = buffer->makeBlitCommandEncoder();
    blit->copyTexture(texture, copy);
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    uint8_t pixel[4];
    copy->getBytes(pixel, 4, {{0, 0}, {1, 1, 1}});
    EXPECT_EQ(pixel[2], 7);
}

}  // namespace
