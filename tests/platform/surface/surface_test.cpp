#include "platform/surface/surface.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <cstring>
#include <unistd.h>

#include "platform/surface/surface_pool.h"

using namespace platform::surface;

TEST(Surface, PublishesWholeFramesWithANewSeedAndOpensFromItsFd) {
    auto made = Surface::create(8, 4, PixelFormat::bgra);
    ASSERT_TRUE(made.ok()) << made.error();
    auto surface = *made;
    EXPECT_EQ(surface->plane(0).bytesPerRow, 32u);
    uint32_t seed = surface->seed();
    EXPECT_NE(seed, 0u);
    std::memset(surface->beginWrite(), 0x5a, surface->frameBytes());
    EXPECT_EQ(surface->endWrite(), seed + 1);

    auto other = Surface::fromFd(surface->fd());
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ((*other)->id(), surface->id());
    EXPECT_EQ((*other)->seed(), seed + 1);
    std::vector<uint8_t> copy((*other)->frameBytes());
    EXPECT_EQ((*other)->copyFrame(copy.data()), seed + 1);
    EXPECT_EQ(copy[31], 0x5a);
}

TEST(Surface, Nv12HasTwoPlanesAndBadSizesAreRefused) {
    auto surface = *Surface::create(7, 5, PixelFormat::nv12);
    ASSERT_EQ(surface->planeCount(), 2u);
    EXPECT_EQ(surface->plane(1).width, 4u);
    EXPECT_EQ(surface->plane(1).height, 3u);
    EXPECT_EQ(surface->plane(1).offset, 35u);
    EXPECT_FALSE(Surface::create(0, 5, PixelFormat::bgra).ok());
    EXPECT_FALSE(Surface::create(20000, 5, PixelFormat::bgra).ok());
    int plain = memfd_create("not-a-surface", MFD_CLOEXEC);
    ASSERT_GE(plain, 0);
    ASSERT_EQ(ftruncate(plain, 8192), 0);
    EXPECT_FALSE(Surface::fromFd(plain).ok());  // unsealed, no header
    close(plain);
}

TEST(SurfacePool, ReusesSurfacesAndHonoursTheThreshold) {
    auto pool = *SurfacePool::create({4, 4, PixelFormat::bgra, 2});
    SurfaceId firstId;
    {
        auto first = *pool->take(2);
        auto second = *pool->take(2);
        firstId = first->id();
        auto third = pool->take(2);
        ASSERT_FALSE(third.ok());
        EXPECT_EQ(third.error(), SurfacePool::TakeError::overThreshold);
    }
    EXPECT_EQ(pool->outstanding(), 0u);
    auto again = *pool->take(2);
    EXPECT_TRUE(again->id() == firstId || pool->freeCount() == 1);
}
