#pragma once
// The GPU device: OpenGL ES 3.1 or later through EGL on Mesa (a GPU's
// render node, or the llvmpipe software rasteriser when there is none),
// shaped like the small part of Metal the overlay uses. One thread per
// device owns its GL context; every GL call runs there.
#include <memory>
#include <string>

#include "platform/gpu/command_buffer.h"
#include "platform/gpu/gpu_types.h"
#include "platform/gpu/library.h"
#include "platform/gpu/resources.h"
#include "platform/result.h"

namespace platform::surface {
class Surface;
}

namespace platform::gpu {

namespace detail {
class Core;
}

class Device {
public:
    struct Options {
        // Share textures with this device's context (consumers in the same
        // process read the producer's textures without copies).
        std::shared_ptr<Device> shareWith;
        // The least OpenGL ES 3.x minor version to accept.
        int minimumMinorVersion = 1;
    };

    // The process's device, or a text saying why no GL context could be made.
    static Result<std::shared_ptr<Device>, std::string> create(const Options& options);
    static Result<std::shared_ptr<Device>, std::string> create() { return create(Options{}); }

    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The renderer's name (e.g. "llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& name() const;
    // "OpenGL ES 3.2 Mesa 22.3.6"
    const std::string& versionText() const;
    bool hasUnifiedMemory() const { return true; }
    // True for Mesa's CPU rasterisers (llvmpipe, softpipe): every "GPU" pass
    // then costs CPU time that the encoder competes for.
    bool isSoftwareRasterizer() const;

    std::shared_ptr<CommandQueue> makeCommandQueue();
    // Compiles every stage of the text; the error names the stage and the
    // compiler's lines (numbered from the text's first line).
    Result<std::shared_ptr<Library>, std::string> makeLibrary(const std::string& source);
    Result<std::shared_ptr<RenderPipelineState>, std::string> makeRenderPipelineState(
        const RenderPipelineDescriptor& descriptor);
    Result<std::shared_ptr<ComputePipelineState>, std::string> makeComputePipelineState(const Function& function);

    Result<std::shared_ptr<Texture>, std::string> makeTexture(const TextureDescriptor& descriptor);
    // A texture over one plane of a shared surface: BGRA surfaces give
    // bgra8Unorm; NV12 gives r8Unorm (plane 0) and rg8Unorm (plane 1). What
    // the GPU draws into it reaches the surface when a reader in this process
    // looks (Surface::seed, front, copyFrame), or when the command buffer
    // completes once the surface's fd was handed out, in BGRA order read back
    // by the GPU; what a CPU writer publishes into the surface later is what
    // the next command buffer samples.
    Result<std::shared_ptr<Texture>, std::string> makeTexture(const TextureDescriptor& descriptor,
                                                              const std::shared_ptr<surface::Surface>& surface,
                                                              size_t plane);
    // A view on this device of a texture of a device in the same share group
    // (Options::shareWith). Commands that use it wait for the producer's
    // last write to it.
    Result<std::shared_ptr<Texture>, std::string> makeSharedTexture(const std::shared_ptr<Texture>& producerTexture);

    std::shared_ptr<Buffer> makeBuffer(size_t length);
    std::shared_ptr<Buffer> makeBuffer(const void* bytes, size_t length);
    std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& descriptor);

    const std::shared_ptr<detail::Core>& core() const { return core_; }

private:
    explicit Device(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

}  // namespace platform::gpu
