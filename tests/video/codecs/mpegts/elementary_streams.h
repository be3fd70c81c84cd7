#pragma once
// Cuts ffmpeg's elementary streams into what the program muxer takes: Annex-B
// access units (H.264 or HEVC) and ADTS AAC frames.
#include <cstdint>
#include <vector>

#include "video/codecs/annexb/start_code_scan.h"

namespace mediatools {

struct AccessUnit {
    std::vector<std::uint8_t> bytes;
    bool keyframe = false;
};

// Splits an elementary stream into access units: a new unit begins with the
// first NAL unit after a picture's slices (libx264/libx265 write one slice).
inline std::vector<AccessUnit> accessUnits(const std::vector<std::uint8_t>& stream, bool hevc) {
    std::vector<video::annexb::StartCode> codes;
    video::annexb::findStartCodes(stream, 0, codes);
    std::vector<AccessUnit> units;
    AccessUnit current;
    bool hasPicture = false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t start = codes[i].position + codes[i].length;
        const std::size_t end = i + 1 < codes.size() ? codes[i + 1].position : stream.size();
        const int type = hevc ? (stream[start] >> 1) & 0x3F : stream[start] & 0x1F;
        const bool vcl = hevc ? type < 32 : (type >= 1 && type <= 5);
        if (hasPicture) {
            units.push_back(std::move(current));
            current = {};
            hasPicture = false;
        }
        hasPicture = vcl;
        current.keyframe |= hevc ? (type >= 16 && type <= 23) : type == 5;
        current.bytes.insert(current.bytes.end(), {0, 0, 0, 1});
        current.bytes.insert(current.bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(start),
                             stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (!current.bytes.empty()) units.push_back(std::move(current));
    return units;
}

inline std::vector<std::vector<std::uint8_t>> adtsFrames(const std::vector<std::uint8_t>& stream) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::size_t at = 0; at + 7 <= stream.size();) {
        if (stream[at] != 0xFF || (stream[at + 1] & 0xF0) != 0xF0) break;
        const std::size_t length = ((stream[at + 3] & 3u) << 11) | (stream[at + 4] << 3) |
                                   (stream[at + 5] >> 5);
        if (length < 7 || at + length > stream.size()) break;
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

}  // namespace mediatools
