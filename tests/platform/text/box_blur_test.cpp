#include <cmath>

#include "platform/text/box_blur.h"

using namespace platform::text;

namespace {

constexpr int kSize = 64;

std::vector<std::uint8_t> squarePlane() {
    std::vector<std::uint8_t> plane(kSize * kSize, 0);
    for (int y = 28; y < 36; ++y)
        for (int x = 28; x < 36; ++x) plane[y * kSize + x] = 255;
    return plane;
}

// The reference: the same square convolved with a true Gaussian, in doubles.
std::vector<double> gaussianReference(double sigma) {
    const auto source = squarePlane();
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel;
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += kernel.emplace_back(std::exp(-i * i / (2 * sigma * sigma)));
    for (double& k : kernel) k /= total;
    std::vector<double> rows(kSize * kSize, 0), out(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int i = -radius; i <= radius; ++i)
                if (x + i >= 0 && x + i < kSize) rows[y * kSize + x] += source[y * kSize + x + i] * kernel[i + radius];
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int i = -radius; i <= radius; ++i)
                if (y + i >= 0 && y + i < kSize) out[y * kSize + x] += rows[(y + i) * kSize + x] * kernel[i + radius];
    return out;
}

}  // namespace

TEST(ShadowBlur, ThreeBoxPassesFollowAGaussian) {
    for (double sigma : {1.5, 2.0, 3.0, 5.0}) {
        SCOPED_TRACE(sigma);
        auto plane = squarePlane();
        gaussianBlurAlpha(plane.data(), kSize, kSize, kSize, sigma);
        const auto reference = gaussianReference(sigma);
        double worst = 0, mass = 0, referenceMass = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            worst = std::max(worst, std::abs(plane[i] - reference[i]));
            mass += plane[i];
            referenceMass += reference[i];
        }
        // Three boxes are the filter-effects approximation: within 5 % of the true curve.
        EXPECT_LT(worst, 0.05 * 255) << "largest difference from the Gaussian";
        EXPECT_NEAR(mass, referenceMass, 0.02 * referenceMass) << "alpha is spread, not lost";
        // Alpha reaches beyond the square and its edge softens.
        EXPECT_GT(plane[32 * kSize + 26], 0);
        EXPECT_LT(plane[32 * kSize + 28], 255);
    }
}

TEST(ShadowBlur, TinyOrNoBlurLeavesAlphaAlone) {
    for (double sigma : {0.0, -3.0, 0.3}) {
        auto plane = squarePlane();
        gaussianBlurAlpha(plane.data(), kSize, kSize, kSize, sigma);
        EXPECT_EQ(plane, squarePlane());
    }
    // Even box sizes lean left then right, so the blur stays centred.
    const auto passes = gaussianBoxPasses(2.0);
    EXPECT_EQ(passes[0].size, 4);
    EXPECT_EQ(passes[0].left + passes[1].left + passes[2].left, 2 + 1 + 2);
    EXPECT_EQ(passes[2].size, 5);
    EXPECT_DOUBLE_EQ(shadowSigmaForBlurRadius(6), 3);
}
