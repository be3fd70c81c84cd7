#include "overlay/board/overlay_shader_prelude.h"

#include <cctype>
#include <cstdio>

#include "overlay/renderer/overlay_shader_library.h"

namespace overlay::board {

using overlay::renderer::HouseShaderColors;

namespace {

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::string hexRGB(const unsigned char rgb[3]) {
    char text[64];
    std::snprintf(text, sizeof text, "vec3(0x%02X, 0x%02X, 0x%02X) / 255.0", rgb[0], rgb[1], rgb[2]);
    return text;
}

std::string floatRGB(const float rgb[3]) {
    char text[96];
    std::snprintf(text, sizeof text, "vec3(%.6f, %.6f, %.6f)", rgb[0], rgb[1], rgb[2]);
    return text;
}

bool same3(const unsigned char a[3], const unsigned char b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool same3(const float a[3], const float b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

std::string overlayShaderPrelude(double renderScale, double presentScale) {
    std::string text = overlay::renderer::overlayShaderHeader(renderScale, presentScale);
    text += overlay::renderer::overlayShaderMainBody();
    text += overlay::renderer::overlayShaderHatchAndRingBody();
    return text;
}

bool SkinShaderColors::hatchDiffersFromHouse() const {
    return !same3(hatchBase, HouseShaderColors::hatchBase) || !same3(hatchLine15, HouseShaderColors::hatchLine15) ||
           !same3(hatchLine05, HouseShaderColors::hatchLine05);
}

bool SkinShaderColors::ringDiffersFromHouse() const {
    return !same3(ringCyan, HouseShaderColors::neonCyan) || !same3(ringMagenta, HouseShaderColors::neonMagenta);
}

std::string skinShaderVariants(const std::vector<SkinShaderColors>& skins) {
    std::string text = "\n";
    text += overlay::renderer::kSkinVariantsMarker;
    text += "\n#ifdef FC_FRAGMENT\n";
    for (const auto& skin : skins) {
        if (skin.skinName == "standard" || !isIdentifier(skin.skinName)) continue;
        if (skin.hatchDiffersFromHouse()) {
            text += "void diagHatchFragment_" + skin.skinName + "() {\n    fragColor = diagHatch(gl_FragCoord.xy, " +
                    hexRGB(skin.hatchBase) + ", " + hexRGB(skin.hatchLine15) + ", " + hexRGB(skin.hatchLine05) +
                    ");\n}\n";
        }
        if (skin.ringDiffersFromHouse()) {
            const std::string name = "neonRingFragment_" + skin.skinName;
            text += "#if defined(" + name + ")\n"
                    "layout(std140, binding = FC_BUFFER_0) uniform NeonParamsBlock { vec4 v; } fcNeonParams;\n"
                    "layout(std140, binding = FC_BUFFER_1) uniform NeonGradientBlock { vec4 v; } fcNeonGradient;\n"
                    "layout(std140, binding = FC_BUFFER_2) uniform NeonGeometryBlock { vec4 v; } fcNeonGeometry;\n";
            text += "void " + name +
                    "() {\n    vec4 c = neonRing(vUV, fcNeonParams.v, fcNeonGradient.v, fcNeonGeometry.v, " +
                    floatRGB(skin.ringCyan) + ", " + floatRGB(skin.ringMagenta) +
                    ");\n    if (c.a <= 0.0) discard;\n    fragColor = c;\n}\n#endif\n";
        }
    }
    text += "#endif\n";
    return text;
}

platform::gpu::ColorAttachmentDescriptor premultipliedBlendAttachment(platform::gpu::PixelFormat pixelFormat) {
    platform::gpu::ColorAttachmentDescriptor attachment;
    attachment.pixelFormat = pixelFormat;
    attachment.blendingEnabled = true;
    attachment.rgbBlendOperation = platform::gpu::BlendOperation::add;
    attachment.alphaBlendOperation = platform::gpu::BlendOperation::add;
    attachment.sourceRGBBlendFactor = platform::gpu::BlendFactor::one;
    attachment.sourceAlphaBlendFactor = platform::gpu::BlendFactor::one;
    attachment.destinationRGBBlendFactor = platform::gpu::BlendFactor::oneMinusSourceAlpha;
    attachment.destinationAlphaBlendFactor = platform::gpu::BlendFactor::oneMinusSourceAlpha;
    return attachment;
}

}  // namespace overlay::board
