#pragma once
// Shader libraries and pipeline states.
//
// A library is one GLSL ES text holding many functions, compiled at run time
// like a Metal library made from source. Stage code sits in sections
// `#ifdef FC_VERTEX`, `#ifdef FC_FRAGMENT` and `#ifdef FC_COMPUTE`; code
// outside them is shared. An entry function is `void name()` inside its
// stage's section; a pipeline names its entries and the library compiles
// each as that stage's main. Every stage gets a prelude:
//   - `#version`, highp defaults;
//   - binding numbers: vertex buffer i is uniform block binding
//     FC_VERTEX_BUFFER_i (= i); fragment and compute buffer i is
//     FC_BUFFER_i (= 8 + i); compute Buffers bound with setBuffer are
//     shader storage binding i; texture i is sampler (and image) binding i;
//   - `fmod` with Metal's truncating meaning (GLSL's `mod` floors) and
//     `saturate`.
// Vertex entries write gl_Position in Metal's clip space (y up); the layer
// flips y so that rows, fragment positions and texture coordinates keep
// Metal's top-left origin. Uniform blocks are std140: keep parameter blocks
// to scalars, vec2 and vec4 (std140 pads float arrays and vec3).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace platform::gpu {

namespace detail {
class Core;
struct Execution;
}  // namespace detail

class Library;

struct Function {
    std::shared_ptr<const Library> library;
    std::string name;
    ShaderStage stage = ShaderStage::vertex;
};

class Library : public std::enable_shared_from_this<Library> {
public:
    ~Library();
    const std::string& source() const { return source_; }
    bool hasFunction(const std::string& name) const { return entries_.count(name) != 0; }
    std::optional<Function> makeFunction(const std::string& name) const;
    std::vector<std::string> functionNames() const;
    std::string label;

    // The entry functions of a text, found section by section (used at
    // creation; public for tests).
    static std::map<std::string, ShaderStage> findEntries(const std::string& source);

private:
    friend class Device;
    Library(std::shared_ptr<detail::Core> core, std::string source)
        : core_(std::move(core)), source_(std::move(source)) {}
    std::shared_ptr<detail::Core> core_;
    std::string source_;
    std::map<std::string, ShaderStage> entries_;
    std::map<std::string, uint32_t> compiled_;  // entry -> GL shader (GL thread)
    friend class RenderPipelineState;
    friend class ComputePipelineState;
    friend struct PipelineBuilder;
};

struct VertexAttribute {
    uint32_t location = 0;
    VertexFormat format = VertexFormat::float2;
    uint32_t offset = 0;
};

// How vertex buffer 0 feeds the vertex entry's `in` attributes. Without
// attributes, vertex buffer 0 is a uniform block like the others.
struct VertexLayout {
    std::vector<VertexAttribute> attributes;
    uint32_t stride = 0;
};

struct ColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::bgra8Unorm;
    bool blendingEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::add;
    BlendOperation alphaBlendOperation = BlendOperation::add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::one;
    BlendFactor destinationRGBBlendFactor = BlendFactor::zero;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::one;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::zero;
};

struct RenderPipelineDescriptor {
    std::string label;
    std::optional<Function> vertexFunction;
    std::optional<Function> fragmentFunction;
    VertexLayout vertexLayout;
    ColorAttachmentDescriptor colorAttachment;
};

class RenderPipelineState {
public:
    ~RenderPipelineState();
    const std::string& label() const { return descriptor_.label; }
    const RenderPipelineDescriptor& descriptor() const { return descriptor_; }

private:
    friend class Device;
    friend struct detail::Execution;
    RenderPipelineState(std::shared_ptr<detail::Core> core, RenderPipelineDescriptor descriptor)
        : core_(std::move(core)), descriptor_(std::move(descriptor)) {}
    std::shared_ptr<detail::Core> core_;
    RenderPipelineDescriptor descriptor_;
    uint32_t program_ = 0;
};

class ComputePipelineState {
public:
    ~ComputePipelineState();
    const std::string& functionName() const { return functionName_; }
    // The entry's local size: x is the execution width, x × y the threads of
    // one threadgroup, as the dispatch code asks for them.
    uint32_t threadExecutionWidth() const { return localSize_[0]; }
    uint32_t maxTotalThreadsPerThreadgroup() const { return localSize_[0] * localSize_[1] * localSize_[2]; }
    Size threadgroupSize() const { return {localSize_[0], localSize_[1], localSize_[2]}; }

private:
    friend class Device;
    friend struct detail::Execution;
    ComputePipelineState(std::shared_ptr<detail::Core> core, std::string name)
        : core_(std::move(core)), functionName_(std::move(name)) {}
    std::shared_ptr<detail::Core> core_;
    std::string functionName_;
    uint32_t program_ = 0;
    uint32_t localSize_[3] = {1, 1, 1};
};

}  // namespace platform::gpu
