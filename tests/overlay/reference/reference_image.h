#pragma once
// Compares a rendered overlay frame with a reviewed reference PNG kept in
// tests/fixtures/overlay/reference/. Frames are halved (2×2 box, premultiplied)
// to 960×540 so the references stay small. A mismatch writes the actual frame
// and a diff image under the build tree's test artifacts. References change
// only on purpose: FC_REGENERATE_REFERENCES=1 writes them instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/image/bgra_image.h"
#include "platform/image/image_decode.h"
#include "platform/image/png_encode.h"
#include "tests/overlay/renderer/overlay_gpu_fixture.h"

namespace reference_test {

// A pixel differs when any channel (premultiplied, 0..255) is off by more
// than channelTolerance; a frame matches when at most maxDifferingShare of
// its pixels differ.
struct Tolerance {
    int channelTolerance = 12;
    double maxDifferingShare = 0.002;
};

struct Comparison {
    std::int64_t differingPixels = 0;
    std::int64_t totalPixels = 0;
    int maxChannelDelta = 0;
    double differingShare() const { return totalPixels ? double(differingPixels) / double(totalPixels) : 1.0; }
};

inline bool regenerating() {
    const char* env = std::getenv("FC_REGENERATE_REFERENCES");
    return env && std::strcmp(env, "1") == 0;
}

// The fixtures folder beside this header's tests folder (the compiler sees the
// header by its absolute source path).
inline std::filesystem::path referenceDir() {
    const std::filesystem::path here(__FILE__);
    return here.parent_path().parent_path().parent_path() / "fixtures" / "overlay" / "reference";
}

// Halves each side by averaging 2×2 blocks (odd trailing rows/columns dropped).
inline platform::image::BgraImage halve(const platform::image::BgraImage& image) {
    platform::image::BgraImage out;
    out.width = image.width / 2;
    out.height = image.height / 2;
    out.pixels.resize(out.stride() * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* a = image.row(2 * y);
        const uint8_t* b = image.row(2 * y + 1);
        uint8_t* o = out.row(y);
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = size_t(x) * 8 + size_t(c);
                o[size_t(x) * 4 + size_t(c)] = uint8_t((a[i] + a[i + 4] + b[i] + b[i + 4] + 2) / 4);
            }
    }
    return out;
}

// The picture as its PNG file gives it back (straight alpha rounds at low alpha),
// so a fresh frame and a stored reference are compared on equal terms.
inline platform::image::BgraImage throughPng(const platform::image::BgraImage& image) {
    auto bytes = platform::image::encodePng(image);
    if (!bytes.ok()) return image;
    auto decoded = platform::image::decodeImage(bytes.value());
    return decoded.ok() ? std::move(decoded.value()) : image;
}

// Counts differing pixels; `diff`, when given, shows them in red over a dim
// grey copy of the reference.
inline Comparison compare(const platform::image::BgraImage& actual, const platform::image::BgraImage& reference,
                          const Tolerance& tolerance, platform::image::BgraImage* diff = nullptr) {
    Comparison result;
    result.totalPixels = std::int64_t(reference.width) * reference.height;
    if (actual.width != reference.width || actual.height != reference.height) {
        result.differingPixels = result.totalPixels;
        result.maxChannelDelta = 255;
        return result;
    }
    if (diff) {
        diff->width = reference.width;
        diff->height = reference.height;
        diff->pixels.assign(reference.pixels.size(), 0);
    }
    for (int y = 0; y < reference.height; ++y) {
        const uint8_t* a = actual.row(y);
        const uint8_t* r = reference.row(y);
        for (int x = 0; x < reference.width; ++x) {
            int delta = 0;
            for (int c = 0; c < 4; ++c) delta = std::max(delta, std::abs(int(a[x * 4 + c]) - int(r[x * 4 + c])));
            result.maxChannelDelta = std::max(result.maxChannelDelta, delta);
            const bool differs = delta > tolerance.channelTolerance;
            if (differs) ++result.differingPixels;
            if (diff) {
                uint8_t* d = diff->row(y) + size_t(x) * 4;
                if (differs) {
                    d[0] = 0, d[1] = 0, d[2] = 255, d[3] = 255;
                } else {
                    const uint8_t grey = uint8_t((int(r[x * 4]) + r[x * 4 + 1] + r[x * 4 + 2]) / 9);
                    d[0] = d[1] = d[2] = grey;
                    d[3] = 255;
                }
            }
        }
    }
    return result;
}

// Regenerates, or compares and leaves the actual frame and the diff as
// artifacts on a mismatch. The message always carries both numbers.
inline ::testing::AssertionResult matchesReference(const platform::image::BgraImage& frame, const std::string& name,
                                                   const Tolerance& tolerance = {}) {
    const auto actual = throughPng(halve(frame));
    const auto file = referenceDir() / (name + ".png");
    if (regenerating()) {
        std::filesystem::create_directories(file.parent_path());
        auto written = platform::image::writePngFile(file, actual);
        if (!written.ok()) return ::testing::AssertionFailure() << "could not write " << file << ": " << written.error();
        return ::testing::AssertionSuccess() << "FC_REGENERATE_REFERENCES=1: wrote reference " << file.string()
                                             << " (not compared)";
    }
    const auto artifacts = overlay_test::artifactsDir() / "reference";
    std::filesystem::create_directories(artifacts);
    auto reference = platform::image::decodeImageFile(file);
    if (!reference.ok()) {
        overlay_test::savePng(actual, "reference/" + name + ".actual.png");
        return ::testing::AssertionFailure() << "no reference " << file << " (" << reference.error().message
                                             << "); review the frame in " << (artifacts / (name + ".actual.png"))
                                             << " and regenerate with FC_REGENERATE_REFERENCES=1";
    }
    platform::image::BgraImage diff;
    const Comparison c = compare(actual, reference.value(), tolerance, &diff);
    std::ostringstream numbers;
    numbers << name << ": " << c.differingPixels << " of " << c.totalPixels << " pixels differ by more than "
            << tolerance.channelTolerance << " per channel (share " << c.differingShare() << ", allowed "
            << tolerance.maxDifferingShare << "); largest channel difference " << c.maxChannelDelta;
    if (c.differingShare() <= tolerance.maxDifferingShare) return ::testing::AssertionSuccess() << numbers.str();
    overlay_test::savePng(actual, "reference/" + name + ".actual.png");
    if (!diff.empty()) overlay_test::savePng(diff, "reference/" + name + ".diff.png");
    return ::testing::AssertionFailure() << numbers.str() << "; actual frame and diff written to " << artifacts;
}

}  // namespace reference_test

// Regeneration writes the file and skips the comparison, saying so; otherwise
// the numbers are recorded and a mismatch fails the test.
#define EXPECT_FRAME_MATCHES_REFERENCE(frame, name)                                    \
    do {                                                                              \
        const auto fc_result = reference_test::matchesReference(frame, name);         \
        if (reference_test::regenerating()) {                                         \
            EXPECT_TRUE(fc_result);                                                   \
            GTEST_SKIP() << fc_result.message();                                      \
        }                                                                             \
        EXPECT_TRUE(fc_result);                                                       \
        std::cout << "[ reference ] " << fc_result.message() << std::endl;            \
        RecordProperty("reference", fc_result.message());                             \
    } while (0)
