#include "video/codecs/annexb/parameter_sets.h"

#include "video/codecs/annexb/rbsp_reader.h"

namespace video::annexb {
namespace {

using Code = ParameterSetError::Code;

// Largest picture side accepted (8K and a margin); bounds every size product.
constexpr std::uint32_t kMaxDimension = 16384;

platform::Err<ParameterSetError> fail(Code code, std::string detail) {
    return platform::Err(ParameterSetError{code, std::move(detail)});
}

// Reads an Exp-Golomb value and checks it against an inclusive maximum.
// Returns false (and names the field) when truncated or out of range.
struct FieldReader {
    RbspReader& r;
    const char* failedField = nullptr;
    Code failure = Code::truncated;

    bool ue(std::uint32_t& out, std::uint32_t max, const char* name) {
        out = r.ue();
        return check(out <= max, name);
    }
    bool se(std::int32_t& out, std::int32_t min, std::int32_t max, const char* name) {
        out = r.se();
        return check(out >= min && out <= max, name);
    }
    bool bits(std::uint32_t& out, int count, const char* name) {
        out = r.bits(count);
        return check(true, name);
    }
    bool skip(std::size_t count, const char* name) {
        r.skip(count);
        return check(true, name);
    }
    bool check(bool inRange, const char* name) {
        if (r.failed()) {
            failedField = name;
            failure = Code::truncated;
            return false;
        }
        if (!inRange) {
            failedField = name;
            failure = Code::outOfRange;
            return false;
        }
        return true;
    }
    platform::Err<ParameterSetError> error() const {
        return fail(failure, failedField ? failedField : "?");
    }
};

bool skipH264ScalingList(FieldReader& f, int size) {
    std::int32_t lastScale = 8;
    std::int32_t nextScale = 8;
    for (int j = 0; j < size; ++j) {
        if (nextScale != 0) {
            std::int32_t delta = 0;
            if (!f.se(delta, -128, 127, "delta_scale")) return false;
            nextScale = (lastScale + delta + 256) % 256;
        }
        lastScale = nextScale == 0 ? lastScale : nextScale;
    }
    return true;
}

bool hasH264ChromaInfo(std::uint8_t profileIdc) {
    switch (profileIdc) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86:
        case 118: case 128: case 138: case 139: case 134: case 135:
            return true;
        default:
            return false;
    }
}

// profile_tier_level(1, maxSubLayersMinus1) of the VPS and SPS.
bool readHevcProfileTierLevel(FieldReader& f, std::uint32_t maxSubLayersMinus1,
                              HevcProfile& profile) {
    std::uint32_t v = 0;
    if (!f.bits(v, 2, "general_profile_space")) return false;
    profile.profileSpace = static_cast<std::uint8_t>(v);
    if (!f.bits(v, 1, "general_tier_flag")) return false;
    profile.tierFlag = v != 0;
    if (!f.bits(v, 5, "general_profile_idc")) return false;
    profile.profileIdc = static_cast<std::uint8_t>(v);
    if (!f.bits(profile.compatibilityFlags, 32, "general_profile_compatibility_flags")) return false;
    if (!f.skip(48, "general_constraint_flags")) return false;
    if (!f.bits(v, 8, "general_level_idc")) return false;
    profile.levelIdc = static_cast<std::uint8_t>(v);
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (!f.bits(v, 1, "sub_layer_profile_present_flag")) return false;
        profilePresent[i] = v != 0;
        if (!f.bits(v, 1, "sub_layer_level_present_flag")) return false;
        levelPresent[i] = v != 0;
    }
    if (maxSubLayersMinus1 > 0 && !f.skip(2 * (8 - maxSubLayersMinus1), "reserved_zero_2bits")) {
        return false;
    }
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i] && !f.skip(88, "sub_layer_profile")) return false;
        if (levelPresent[i] && !f.skip(8, "sub_layer_level_idc")) return false;
    }
    return true;
}

// The RBSP after an HEVC NAL header of the expected type.
ParseResult<std::vector<std::uint8_t>> hevcPayload(std::span<const std::uint8_t> nal,
                                                   std::uint8_t type) {
    if (nal.size() < 2) return fail(Code::truncated, "nal_unit_header");
    if ((nal[0] & 0x80) != 0 || ((nal[0] >> 1) & 0x3F) != type) {
        return fail(Code::wrongNalType, "nal_unit_type");
    }
    return unescapeRbsp(nal.subspan(2));
}

ParseResult<std::vector<std::uint8_t>> h264Payload(std::span<const std::uint8_t> nal,
                                                   std::uint8_t type) {
    if (nal.empty()) return fail(Code::truncated, "nal_unit_header");
    if ((nal[0] & 0x80) != 0 || (nal[0] & 0x1F) != type) {
        return fail(Code::wrongNalType, "nal_unit_type");
    }
    return unescapeRbsp(nal.subspan(1));
}

// The cropped size of a picture, or an error when the window leaves nothing.
bool croppedSize(std::uint32_t codedWidth, std::uint32_t codedHeight, std::uint64_t cropX,
                 std::uint64_t cropY, std::uint32_t& width, std::uint32_t& height) {
    if (codedWidth == 0 || codedHeight == 0 || codedWidth > kMaxDimension ||
        codedHeight > kMaxDimension || cropX >= codedWidth || cropY >= codedHeight) {
        return false;
    }
    width = static_cast<std::uint32_t>(codedWidth - cropX);
    height = static_cast<std::uint32_t>(codedHeight - cropY);
    return true;
}

}  // namespace

std::string ParameterSetError::describe() const {
    const char* name = "unsupported";
    switch (code) {
        case Code::wrongNalType: name = "wrong NAL unit type"; break;
        case Code::truncated: name = "truncated"; break;
        case Code::outOfRange: name = "out of range"; break;
        case Code::unsupported: name = "unsupported"; break;
        case Code::mismatchedIds: name = "mismatched ids"; break;
    }
    return std::string(name) + ": " + detail;
}

ParseResult<H264Sps> parseH264Sps(std::span<const std::uint8_t> nal) {
    auto payload = h264Payload(nal, 7);
    if (!payload) return platform::Err(payload.error());
    RbspReader r(*payload);
    FieldReader f{r};
    H264Sps sps;
    std::uint32_t v = 0;
    if (!f.bits(v, 8, "profile_idc")) return f.error();
    sps.profileIdc = static_cast<std::uint8_t>(v);
    if (!f.bits(v, 8, "constraint_flags")) return f.error();
    sps.constraintFlags = static_cast<std::uint8_t>(v);
    if (!f.bits(v, 8, "level_idc")) return f.error();
    sps.levelIdc = static_cast<std::uint8_t>(v);
    if (!f.ue(sps.spsId, 31, "seq_parameter_set_id")) return f.error();

    bool separateColourPlane = false;
    if (hasH264ChromaInfo(sps.profileIdc)) {
        if (!f.ue(sps.chromaFormatIdc, 3, "chroma_format_idc")) return f.error();
        if (sps.chromaFormatIdc == 3) {
            if (!f.bits(v, 1, "separate_colour_plane_flag")) return f.error();
            separateColourPlane = v != 0;
        }
        if (!f.ue(v, 6, "bit_depth_luma_minus8")) return f.error();
        sps.bitDepthLuma = v + 8;
        if (!f.ue(v, 6, "bit_depth_chroma_minus8")) return f.error();
        sps.bitDepthChroma = v + 8;
        if (!f.bits(v, 1, "qpprime_y_zero_transform_bypass_flag")) return f.error();
        if (!f.bits(v, 1, "seq_scaling_matrix_present_flag")) return f.error();
        if (v) {
            const int lists = sps.chromaFormatIdc != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i) {
                if (!f.bits(v, 1, "seq_scaling_list_present_flag")) return f.error();
                if (v && !skipH264ScalingList(f, i < 6 ? 16 : 64)) return f.error();
            }
        }
    }
    if (!f.ue(v, 12, "log2_max_frame_num_minus4")) return f.error();
    std::uint32_t pocType = 0;
    if (!f.ue(pocType, 2, "pic_order_cnt_type")) return f.error();
    if (pocType == 0) {
        if (!f.ue(v, 12, "log2_max_pic_order_cnt_lsb_minus4")) return f.error();
    } else if (pocType == 1) {
        std::int32_t s = 0;
        if (!f.bits(v, 1, "delta_pic_order_always_zero_flag")) return f.error();
        if (!f.se(s, INT32_MIN + 1, INT32_MAX, "offset_for_non_ref_pic")) return f.error();
        if (!f.se(s, INT32_MIN + 1, INT32_MAX, "offset_for_top_to_bottom_field")) return f.error();
        std::uint32_t cycle = 0;
        if (!f.ue(cycle, 255, "num_ref_frames_in_pic_order_cnt_cycle")) return f.error();
        for (std::uint32_t i = 0; i < cycle; ++i) {
            if (!f.se(s, INT32_MIN + 1, INT32_MAX, "offset_for_ref_frame")) return f.error();
        }
    }
    if (!f.ue(v, 32, "max_num_ref_frames")) return f.error();
    if (!f.bits(v, 1, "gaps_in_frame_num_value_allowed_flag")) return f.error();
    std::uint32_t widthMbsMinus1 = 0;
    std::uint32_t heightMapUnitsMinus1 = 0;
    if (!f.ue(widthMbsMinus1, kMaxDimension / 16 - 1, "pic_width_in_mbs_minus1")) return f.error();
    if (!f.ue(heightMapUnitsMinus1, kMaxDimension / 16 - 1, "pic_height_in_map_units_minus1")) {
        return f.error();
    }
    std::uint32_t frameMbsOnly = 0;
    if (!f.bits(frameMbsOnly, 1, "frame_mbs_only_flag")) return f.error();
    if (!frameMbsOnly && !f.bits(v, 1, "mb_adaptive_frame_field_flag")) return f.error();
    if (!f.bits(v, 1, "direct_8x8_inference_flag")) return f.error();
    std::uint32_t cropping = 0;
    std::uint32_t crop[4] = {};  // left, right, top, bottom
    if (!f.bits(cropping, 1, "frame_cropping_flag")) return f.error();
    if (cropping) {
        for (auto& c : crop) {
            if (!f.ue(c, kMaxDimension, "frame_crop_offset")) return f.error();
        }
    }

    const std::uint32_t fieldFactor = 2 - frameMbsOnly;
    const std::uint32_t chromaArrayType = separateColourPlane ? 0 : sps.chromaFormatIdc;
    std::uint32_t cropUnitX = 1;
    std::uint32_t cropUnitY = fieldFactor;
    if (chromaArrayType != 0) {
        cropUnitX = chromaArrayType == 3 ? 1 : 2;
        cropUnitY = (chromaArrayType == 1 ? 2 : 1) * fieldFactor;
    }
    const std::uint32_t codedWidth = (widthMbsMinus1 + 1) * 16;
    const std::uint32_t codedHeight = (heightMapUnitsMinus1 + 1) * 16 * fieldFactor;
    if (!croppedSize(codedWidth, codedHeight,
                     std::uint64_t{cropUnitX} * (std::uint64_t{crop[0]} + crop[1]),
                     std::uint64_t{cropUnitY} * (std::uint64_t{crop[2]} + crop[3]), sps.width,
                     sps.height)) {
        return fail(Code::outOfRange, "frame size");
    }
    return sps;
}

ParseResult<H264Pps> parseH264Pps(std::span<const std::uint8_t> nal) {
    auto payload = h264Payload(nal, 8);
    if (!payload) return platform::Err(payload.error());
    RbspReader r(*payload);
    FieldReader f{r};
    H264Pps pps;
    if (!f.ue(pps.ppsId, 255, "pic_parameter_set_id")) return f.error();
    if (!f.ue(pps.spsId, 31, "seq_parameter_set_id")) return f.error();
    return pps;
}

ParseResult<HevcVps> parseHevcVps(std::span<const std::uint8_t> nal) {
    auto payload = hevcPayload(nal, 32);
    if (!payload) return platform::Err(payload.error());
    RbspReader r(*payload);
    FieldReader f{r};
    HevcVps vps;
    std::uint32_t v = 0;
    if (!f.bits(vps.vpsId, 4, "vps_video_parameter_set_id")) return f.error();
    if (!f.skip(2, "vps_base_layer_flags")) return f.error();
    if (!f.bits(v, 6, "vps_max_layers_minus1")) return f.error();
    std::uint32_t maxSubLayersMinus1 = 0;
    if (!f.bits(maxSubLayersMinus1, 3, "vps_max_sub_layers_minus1")) return f.error();
    if (!f.check(maxSubLayersMinus1 <= 6, "vps_max_sub_layers_minus1")) return f.error();
    vps.maxSubLayers = maxSubLayersMinus1 + 1;
    if (!f.skip(17, "vps_temporal_id_nesting_flag")) return f.error();  // flag + 16 reserved
    if (!readHevcProfileTierLevel(f, maxSubLayersMinus1, vps.profile)) return f.error();
    return vps;
}

ParseResult<HevcSps> parseHevcSps(std::span<const std::uint8_t> nal) {
    auto payload = hevcPayload(nal, 33);
    if (!payload) return platform::Err(payload.error());
    RbspReader r(*payload);
    FieldReader f{r};
    HevcSps sps;
    std::uint32_t v = 0;
    if (!f.bits(sps.vpsId, 4, "sps_video_parameter_set_id")) return f.error();
    std::uint32_t maxSubLayersMinus1 = 0;
    if (!f.bits(maxSubLayersMinus1, 3, "sps_max_sub_layers_minus1")) return f.error();
    if (!f.check(maxSubLayersMinus1 <= 6, "sps_max_sub_layers_minus1")) return f.error();
    sps.maxSubLayers = maxSubLayersMinus1 + 1;
    if (!f.skip(1, "sps_temporal_id_nesting_flag")) return f.error();
    if (!readHevcProfileTierLevel(f, maxSubLayersMinus1, sps.profile)) return f.error();
    if (!f.ue(sps.spsId, 15, "sps_seq_parameter_set_id")) return f.error();
    if (!f.ue(sps.chromaFormatIdc, 3, "chroma_format_idc")) return f.error();
    bool separateColourPlane = false;
    if (sps.chromaFormatIdc == 3) {
        if (!f.bits(v, 1, "separate_colour_plane_flag")) return f.error();
        separateColourPlane = v != 0;
    }
    std::uint32_t codedWidth = 0;
    std::uint32_t codedHeight = 0;
    if (!f.ue(codedWidth, kMaxDimension, "pic_width_in_luma_samples")) return f.error();
    if (!f.ue(codedHeight, kMaxDimension, "pic_height_in_luma_samples")) return f.error();
    std::uint32_t window[4] = {};  // left, right, top, bottom
    if (!f.bits(v, 1, "conformance_window_flag")) return f.error();
    if (v) {
        for (auto& w : window) {
            if (!f.ue(w, kMaxDimension, "conf_win_offset")) return f.error();
        }
    }
    if (!f.ue(v, 8, "bit_depth_luma_minus8")) return f.error();
    sps.bitDepthLuma = v + 8;
    if (!f.ue(v, 8, "bit_depth_chroma_minus8")) return f.error();
    sps.bitDepthChroma = v + 8;

    const std::uint32_t chromaArrayType = separateColourPlane ? 0 : sps.chromaFormatIdc;
    const std::uint32_t subWidth = chromaArrayType == 1 || chromaArrayType == 2 ? 2 : 1;
    const std::uint32_t subHeight = chromaArrayType == 1 ? 2 : 1;
    if (!croppedSize(codedWidth, codedHeight,
                     std::uint64_t{subWidth} * (std::uint64_t{window[0]} + window[1]),
                     std::uint64_t{subHeight} * (std::uint64_t{window[2]} + window[3]),
                     sps.width, sps.height)) {
        return fail(Code::outOfRange, "frame size");
    }
    return sps;
}

ParseResult<HevcPps> parseHevcPps(std::span<const std::uint8_t> nal) {
    auto payload = hevcPayload(nal, 34);
    if (!payload) return platform::Err(payload.error());
    RbspReader r(*payload);
    FieldReader f{r};
    HevcPps pps;
    if (!f.ue(pps.ppsId, 63, "pps_pic_parameter_set_id")) return f.error();
    if (!f.ue(pps.spsId, 15, "pps_seq_parameter_set_id")) return f.error();
    return pps;
}

ParseResult<VideoFormatDescription> makeH264Format(std::span<const std::uint8_t> spsNal,
                                                   std::span<const std::uint8_t> ppsNal) {
    auto sps = parseH264Sps(spsNal);
    if (!sps) return platform::Err(sps.error());
    auto pps = parseH264Pps(ppsNal);
    if (!pps) return platform::Err(pps.error());
    if (pps->spsId != sps->spsId) return fail(Code::mismatchedIds, "pps seq_parameter_set_id");
    VideoFormatDescription format;
    format.codec = VideoCodec::h264;
    format.width = sps->width;
    format.height = sps->height;
    format.profileIdc = sps->profileIdc;
    format.levelIdc = sps->levelIdc;
    format.bitDepth = sps->bitDepthLuma;
    format.parameterSets = {{spsNal.begin(), spsNal.end()}, {ppsNal.begin(), ppsNal.end()}};
    return format;
}

ParseResult<VideoFormatDescription> makeHevcFormat(std::span<const std::uint8_t> vpsNal,
                                                   std::span<const std::uint8_t> spsNal,
                                                   std::span<const std::uint8_t> ppsNal) {
    auto vps = parseHevcVps(vpsNal);
    if (!vps) return platform::Err(vps.error());
    auto sps = parseHevcSps(spsNal);
    if (!sps) return platform::Err(sps.error());
    auto pps = parseHevcPps(ppsNal);
    if (!pps) return platform::Err(pps.error());
    if (sps->vpsId != vps->vpsId) return fail(Code::mismatchedIds, "sps video_parameter_set_id");
    if (pps->spsId != sps->spsId) return fail(Code::mismatchedIds, "pps seq_parameter_set_id");
    VideoFormatDescription format;
    format.codec = VideoCodec::hevc;
    format.width = sps->width;
    format.height = sps->height;
    format.profileIdc = sps->profile.profileIdc;
    format.levelIdc = sps->profile.levelIdc;
    format.bitDepth = sps->bitDepthLuma;
    format.parameterSets = {{vpsNal.begin(), vpsNal.end()},
                            {spsNal.begin(), spsNal.end()},
                            {ppsNal.begin(), ppsNal.end()}};
    return format;
}

}  // namespace video::annexb
