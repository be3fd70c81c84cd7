#pragma once
// A small reader of H.264 and HEVC parameter sets: what a video format needs
// (dimensions after cropping, profile, level, bit depth) and the ids that tie
// the sets together. Every field is bounds- and range-checked; a malformed set
// gives an error, never a read past its end.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace video::annexb {

enum class VideoCodec { h264, hevc };

struct ParameterSetError {
    enum class Code { wrongNalType, truncated, outOfRange, unsupported, mismatchedIds };
    Code code;
    std::string detail;  // which field, for the log

    // "truncated: pic_width_in_mbs_minus1" and so on.
    std::string describe() const;
};

template <class T>
using ParseResult = platform::Result<T, ParameterSetError>;

struct H264Sps {
    std::uint8_t profileIdc = 0;
    std::uint8_t constraintFlags = 0;
    std::uint8_t levelIdc = 0;
    std::uint32_t spsId = 0;
    std::uint32_t chromaFormatIdc = 1;
    std::uint32_t bitDepthLuma = 8;
    std::uint32_t bitDepthChroma = 8;
    std::uint32_t width = 0;   // after cropping
    std::uint32_t height = 0;  // after cropping
};

struct H264Pps {
    std::uint32_t ppsId = 0;
    std::uint32_t spsId = 0;
};

struct HevcProfile {
    std::uint8_t profileSpace = 0;
    bool tierFlag = false;
    std::uint8_t profileIdc = 0;
    std::uint32_t compatibilityFlags = 0;
    std::uint8_t levelIdc = 0;
};

struct HevcVps {
    std::uint32_t vpsId = 0;
    std::uint32_t maxSubLayers = 1;
    HevcProfile profile;
};

struct HevcSps {
    std::uint32_t vpsId = 0;
    std::uint32_t spsId = 0;
    std::uint32_t maxSubLayers = 1;
    HevcProfile profile;
    std::uint32_t chromaFormatIdc = 1;
    std::uint32_t bitDepthLuma = 8;
    std::uint32_t bitDepthChroma = 8;
    std::uint32_t width = 0;   // after the conformance window
    std::uint32_t height = 0;  // after the conformance window
};

struct HevcPps {
    std::uint32_t ppsId = 0;
    std::uint32_t spsId = 0;
};

// Each takes the whole NAL unit: header byte(s) first, no start code.
ParseResult<H264Sps> parseH264Sps(std::span<const std::uint8_t> nal);
ParseResult<H264Pps> parseH264Pps(std::span<const std::uint8_t> nal);
ParseResult<HevcVps> parseHevcVps(std::span<const std::uint8_t> nal);
ParseResult<HevcSps> parseHevcSps(std::span<const std::uint8_t> nal);
ParseResult<HevcPps> parseHevcPps(std::span<const std::uint8_t> nal);

// A video format made from a stream's parameter sets: what a decoder is set
// up from. Coded pictures that go with it carry 4-byte NAL length prefixes.
struct VideoFormatDescription {
    VideoCodec codec = VideoCodec::h264;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t profileIdc = 0;
    std::uint32_t levelIdc = 0;
    std::uint32_t bitDepth = 8;
    int nalLengthSize = 4;
    // The sets in decoder order: SPS, PPS (H.264); VPS, SPS, PPS (HEVC).
    std::vector<std::vector<std::uint8_t>> parameterSets;
};

ParseResult<VideoFormatDescription> makeH264Format(std::span<const std::uint8_t> sps,
                                                   std::span<const std::uint8_t> pps);
ParseResult<VideoFormatDescription> makeHevcFormat(std::span<const std::uint8_t> vps,
                                                   std::span<const std::uint8_t> sps,
                                                   std::span<const std::uint8_t> pps);

}  // namespace video::annexb
