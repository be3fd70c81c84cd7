#pragma once
// The board's share of the overlay shader library: the assembled prelude
// (scale constants, main body, hatch and ring body), the per-skin colour
// variants of the hatch and the neon ring, and the premultiplied source-over
// colour attachment every overlay pipeline blends with.
#include <string>
#include <vector>

#include "platform/gpu/library.h"

namespace overlay::board {

std::string overlayShaderPrelude(double renderScale, double presentScale);

// The colours one skin's sheet gives the shader variants.
struct SkinShaderColors {
    std::string skinName;  // the skin's case name, e.g. "halloween"
    unsigned char hatchBase[3] = {};
    unsigned char hatchLine15[3] = {};
    unsigned char hatchLine05[3] = {};
    float ringCyan[3] = {};
    float ringMagenta[3] = {};

    bool hatchDiffersFromHouse() const;
    bool ringDiffersFromHouse() const;
};

// "diagHatchFragment_<skin>" and "neonRingFragment_<skin>" for every skin
// whose colours differ from the house colours, under the variants marker.
// Skin names that are not plain identifiers are left out.
std::string skinShaderVariants(const std::vector<SkinShaderColors>& skins);

platform::gpu::ColorAttachmentDescriptor premultipliedBlendAttachment(platform::gpu::PixelFormat pixelFormat);

}  // namespace overlay::board
