#pragma once
// A block of 32-bit float PCM, one plane per channel (not interleaved).
#include <cstddef>
#include <vector>

namespace audio {

struct PCMBuffer {
    double sampleRate = 48000;
    std::vector<std::vector<float>> channels;  // each frameLength() samples

    static PCMBuffer silence(std::size_t frames, std::size_t channelCount = 2, double rate = 48000) {
        PCMBuffer buffer;
        buffer.sampleRate = rate;
        buffer.channels.assign(channelCount, std::vector<float>(frames, 0.0f));
        return buffer;
    }
    std::size_t frameLength() const { return channels.empty() ? 0 : channels.front().size(); }
};

}  // namespace audio
