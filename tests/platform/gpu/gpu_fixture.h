#pragma once
// One llvmpipe device for the GPU tests, and a small shader library shaped
// like the overlay's (quad vertices of 32 bytes, surface size at vertex
// buffer 1).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gpu/bilinear_scaler.h"
#include "platform/gpu/device.h"

namespace gpu_test {

inline constexpr const char* kLibrary = R"(
#ifdef FC_VERTEX
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColor;
layout(std140, binding = FC_VERTEX_BUFFER_1) uniform SurfaceSize { vec2 surfaceSize; };
out vec2 vUV;
out vec4 vColor;
void quadVertex() {
    vec2 ndc = vec2(inPosition.x / surfaceSize.x * 2.0 - 1.0, 1.0 - inPosition.y / surfaceSize.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
    vUV = inUV;
    vColor = inColor;
}
#endif
#ifdef FC_FRAGMENT
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
layout(binding = 0) uniform sampler2D tex0;
// Parameter block: two scalars, a vec2 and a vec4 (24 + 16 bytes, std140).
layout(std140, binding = FC_BUFFER_0) uniform Params { float a; float b; vec2 c; vec4 d; };
void solidFragment() { fragColor = vColor; }
void texturedFragment() { fragColor = texture(tex0, vUV) * vColor; }
void paramsFragment() { fragColor = vec4(a, b, c.x + c.y, d.w); }
void positionFragment() { fragColor = vec4(gl_FragCoord.x * 10.0 / 255.0, gl_FragCoord.y * 10.0 / 255.0, fmod(-1.5, 1.0) + 0.5, 1.0); }
#endif
)";

inline std::shared_ptr<platform::gpu::Device> device() {
    static auto made = platform::gpu::Device::create();
    if (!made) ADD_FAILURE() << "no GL device: " << made.error();
    return made ? *made : nullptr;
}

struct QuadVertex {
    float x, y, u, v, r, g, b, a;
};

// Two triangles covering (x0, y0)-(x1, y1) in surface pixels.
inline std::vector<QuadVertex> quad(float x0, float y0, float x1, float y1, const float color[4]) {
    auto v = [&](float x, float y, float u, float w) { return QuadVertex{x, y, u, w, color[0], color[1], color[2], color[3]}; };
    return {v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1), v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1)};
}

inline platform::gpu::VertexLayout quadLayout() {
    using platform::gpu::VertexFormat;
    return {{{0, VertexFormat::float2, 0}, {1, VertexFormat::float2, 8}, {2, VertexFormat::float4, 16}}, 32};
}

}  // namespace gpu_test
