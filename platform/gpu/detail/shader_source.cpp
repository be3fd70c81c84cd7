#include "platform/gpu/detail/shader_source.h"

namespace platform::gpu::detail {

namespace {

// Metal's meanings of the maths the shader code is written with.
constexpr const char* kHelpers = R"(
float fmod(float x, float y) { return x - y * trunc(x / y); }
vec2 fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }
vec3 fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }
vec4 fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }
float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec2 saturate(vec2 x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
vec4 saturate(vec4 x) { return clamp(x, 0.0, 1.0); }
)";

}  // namespace

const char* stageName(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::vertex: return "vertex";
    case ShaderStage::fragment: return "fragment";
    case ShaderStage::compute: return "compute";
    }
    return "?";
}

std::string stageSource(const std::string& library, ShaderStage stage, const std::string& entry, int minorVersion) {
    std::string text = minorVersion >= 2 ? "#version 320 es\n" : "#version 310 es\n";
    switch (stage) {
    case ShaderStage::vertex: text += "#define FC_VERTEX 1\n"; break;
    case ShaderStage::fragment: text += "#define FC_FRAGMENT 1\n"; break;
    case ShaderStage::compute: text += "#define FC_COMPUTE 1\n"; break;
    }
    for (int i = 0; i < 8; ++i)
        text += "#define FC_VERTEX_BUFFER_" + std::to_string(i) + " " + std::to_string(i) + "\n";
    for (int i = 0; i < 16; ++i) text += "#define FC_BUFFER_" + std::to_string(i) + " " + std::to_string(8 + i) + "\n";
    text += "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
    if (stage != ShaderStage::vertex) text += "precision highp image2D;\n";
    text += kHelpers;
    bool wrapVertex = stage == ShaderStage::vertex && !entry.empty();
    if (wrapVertex)
        text += "#define " + entry + " fc_vertex_entry\n";
    else if (!entry.empty())
        text += "#define " + entry + " main\n";
    text += "#line 1\n";
    text += library;
    text += "\n";
    if (wrapVertex)
        text += "void main() { fc_vertex_entry(); gl_Position.y = -gl_Position.y; }\n";
    else if (entry.empty())
        text += "void main() {}\n";
    return text;
}

}  // namespace platform::gpu::detail
