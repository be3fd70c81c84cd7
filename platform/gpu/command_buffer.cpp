#include "platform/gpu/command_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/gpu/detail/gl_core.h"
#include "platform/gpu/detail/gl_formats.h"
#include "platform/surface/surface.h"

namespace platform::gpu {

namespace detail {

constexpr uint32_t kMaxBindings = 16;
constexpr uint32_t kFragmentBufferBase = 8;

constexpr uint32_t kUniformBindings = kFragmentBufferBase + 16;
constexpr GLuint kUnknown = ~0u;

// What one render pass asked for, and what GL holds now, so that binds that
// change nothing are skipped. Forgotten at the start of every pass: blits,
// compute and readbacks change bindings behind it.
struct ExecState {
    Loop& loop;
    uint32_t targetWidth = 0, targetHeight = 0;
    const RenderPipelineState* pipeline = nullptr;
    // Vertex buffer 0: the attributes' buffer when the pipeline has a layout,
    // else a uniform block (of vertexLength bytes; 0: not bound as one).
    GLuint vertexBuffer = 0;
    size_t vertexOffset = 0;
    size_t vertexLength = 0;
    bool hasVertexBuffer = false;
    const SamplerState* samplers[kMaxBindings] = {};
    const Texture* textures[kMaxBindings] = {};
    uint32_t enabledAttributes = 0;

    // GL's side.
    GLuint program = kUnknown;
    bool blendKnown = false;
    GLenum blend[7] = {};  // enabled, two equations, four factors
    bool attributesKnown = false;
    VertexLayout attributeLayout;
    GLuint boundVertexBuffer = kUnknown;
    size_t boundVertexOffset = 0;
    GLsizei boundVertexStride = 0;
    GLuint activeUnit = kUnknown;
    GLuint glTextures[kMaxBindings];
    GLuint glSamplers[kMaxBindings];
    struct Range {
        GLuint buffer;
        size_t offset, size;
    } ranges[kUniformBindings];
    int scissorEnabled = -1;
    GLint scissor[4] = {-1, -1, -1, -1};

    explicit ExecState(Loop& l) : loop(l) { forget(); }
    void forget() {
        program = kUnknown;
        blendKnown = false;
        attributesKnown = false;
        boundVertexBuffer = kUnknown;
        activeUnit = kUnknown;
        std::fill(std::begin(glTextures), std::end(glTextures), kUnknown);
        std::fill(std::begin(glSamplers), std::end(glSamplers), kUnknown);
        std::fill(std::begin(ranges), std::end(ranges), Range{kUnknown, 0, 0});
        scissorEnabled = -1;
    }
    void useProgram(GLuint name) {
        if (program != name) glUseProgram(name), program = name;
    }
    void bindUniformRange(GLuint binding, GLuint buffer, size_t offset, size_t length) {
        size_t size = std::max<size_t>(16, (length + 15) / 16 * 16);
        Range& r = ranges[binding];
        if (r.buffer == buffer && r.offset == offset && r.size == size) return;
        glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer, GLintptr(offset), GLsizeiptr(size));
        r = {buffer, offset, size};
    }
    void bindTexture(uint32_t unit, GLuint name) {
        if (glTextures[unit] == name) return;
        if (activeUnit != unit) glActiveTexture(GL_TEXTURE0 + unit), activeUnit = unit;
        glBindTexture(GL_TEXTURE_2D, name);
        glTextures[unit] = name;
    }
    void bindSampler(uint32_t unit, GLuint name) {
        if (glSamplers[unit] != name) glBindSampler(unit, name), glSamplers[unit] = name;
    }
    void setScissor(bool enabled, GLint x = 0, GLint y = 0, GLint w = 0, GLint h = 0) {
        if (scissorEnabled != int(enabled)) {
            if (enabled)
                glEnable(GL_SCISSOR_TEST);
            else
                glDisable(GL_SCISSOR_TEST);
            scissorEnabled = int(enabled);
        }
        if (enabled && (scissor[0] != x || scissor[1] != y || scissor[2] != w || scissor[3] != h)) {
            glScissor(x, y, w, h);
            scissor[0] = x, scissor[1] = y, scissor[2] = w, scissor[3] = h;
        }
    }
};

using Command = std::function<void(ExecState&)>;

struct Recording {
    std::vector<Command> commands;
    std::vector<uint8_t> arena;
    std::vector<std::shared_ptr<Texture>> surfaceTargets;
    std::vector<std::shared_ptr<Texture>> surfaceSources;
    std::vector<std::shared_ptr<Texture>> sharedViews;
    std::vector<std::shared_ptr<Texture>> written;
    std::vector<std::shared_ptr<Buffer>> buffers;
    std::vector<std::shared_ptr<Buffer>> storageBuffers;
    size_t alignment = 16;

    // Keeps a private copy of parameter bytes; answers its offset. Blocks are
    // zero-padded to 16 bytes so a std140 block never reads past its data.
    size_t addBytes(const void* bytes, size_t length) {
        size_t offset = (arena.size() + alignment - 1) / alignment * alignment;
        size_t padded = std::max<size_t>(16, (length + 15) / 16 * 16);
        arena.resize(offset + padded, 0);
        if (bytes && length) std::memcpy(arena.data() + offset, bytes, length);
        return offset;
    }
    template <class T>
    static void addOnce(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    void noteSource(const std::shared_ptr<Texture>& texture);
    void noteTarget(const std::shared_ptr<Texture>& texture);
};

// What a command buffer still waits for before it completes.
struct Outstanding {
    int count = 1;  // the buffer's own fence, then one per readback
    std::optional<std::string> error;
};

struct Execution {
    static void run(const std::shared_ptr<CommandBuffer>& buffer);
    static GLuint framebuffer(Texture& texture, uint32_t level, Loop& loop, int slot);
    static void prepare(Recording& recording, Loop& loop);
    static void startReadback(const std::shared_ptr<Texture>& texture, Loop& loop,
                              const std::shared_ptr<CommandBuffer>& buffer, const std::shared_ptr<Outstanding>& outstanding);
    static void notePendingFrame(const std::shared_ptr<Texture>& texture);
    static void publish(Texture& texture, Loop& loop);
    static GLuint name(const Texture& texture) { return texture.name_; }
    static GLuint name(const Buffer& buffer) { return buffer.name_; }
    static GLuint name(const SamplerState& sampler) { return sampler.name_; }
    static GLuint samplerFor(const SamplerState& sampler, const Texture& texture) {
        return texture.mipmapLevelCount() == 1 ? sampler.singleLevelName_ : sampler.name_;
    }
    static GLuint program(const RenderPipelineState& pipeline) { return pipeline.program_; }
    static GLuint program(const ComputePipelineState& pipeline) { return pipeline.program_; }
    static bool isSurface(const Texture& texture) { return texture.surface_ != nullptr; }
    static bool isView(const Texture& texture) { return texture.sharedFrom_ != nullptr; }
    static const RenderPipelineDescriptor& descriptor(const RenderPipelineState& p) { return p.descriptor_; }
};

void Recording::noteSource(const std::shared_ptr<Texture>& texture) {
    if (!texture) return;
    if (texture->iosurface()) addOnce(surfaceSources, texture);
    if (Execution::isView(*texture)) addOnce(sharedViews, texture);
}

void Recording::noteTarget(const std::shared_ptr<Texture>& texture) {
    if (!texture) return;
    if (texture->iosurface() && texture->pixelFormat() == PixelFormat::bgra8Unorm) addOnce(surfaceTargets, texture);
    if (Execution::isView(*texture)) addOnce(sharedViews, texture);
    addOnce(written, texture);
}

GLuint Execution::framebuffer(Texture& texture, uint32_t level, Loop& loop, int slot) {
    if (level == 0) {
        if (!texture.framebuffer_) {
            glGenFramebuffers(1, &texture.framebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, texture.framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name_, 0);
        }
        return texture.framebuffer_;
    }
    GLuint scratch = loop.scratchFramebuffers[slot];
    glBindFramebuffer(GL_FRAMEBUFFER, scratch);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name_, GLint(level));
    return scratch;
}

void Execution::prepare(Recording& recording, Loop& loop) {
    for (auto& view : recording.sharedViews) {
        std::shared_ptr<SyncHolder> sync;
        {
            std::lock_guard lock(view->sharedFrom_->shareLock_);
            sync = view->sharedFrom_->lastWriteSync_;
        }
        if (sync && sync->sync) glWaitSync(sync->sync, 0, GL_TIMEOUT_IGNORED);
    }
    // Pixels a CPU writer published into a surface since the GPU last saw it.
    // A frame the GPU drew and nobody read yet has the seed it was drawn over:
    // only a newer CPU frame (a different seed) replaces it.
    for (auto& texture : recording.surfaceSources) {
        auto& surface = *texture->surface_;
        if (texture->readbacksInFlight_ > 0 || surface.publishedSeed() == texture->knownSeed_) continue;
        const auto& plane = surface.plane(texture->plane_);
        auto format = glFormat(texture->pixelFormat());
        auto frame = surface.publishedFront();
        texture->gpuNewer_ = false;
        const uint8_t* data = surface.planeData(frame, texture->plane_);
        if (format.swapRedBlue) {
            auto& swapped = loop.uploadScratch;
            if (swapped.size() < size_t(plane.bytesPerRow) * plane.height)
                swapped.resize(size_t(plane.bytesPerRow) * plane.height);
            copyRowsSwappingRedBlue(data, plane.bytesPerRow, swapped.data(), plane.bytesPerRow, plane.bytesPerRow,
                                    plane.height);
            data = swapped.data();
        }
        glBindTexture(GL_TEXTURE_2D, texture->name_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(plane.width), GLsizei(plane.height), format.format,
                        format.type, data);
        texture->knownSeed_ = frame.seed;
    }
    for (auto& buffer : recording.buffers) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name_);
        if (!buffer->shadow_.empty())
            glBufferSubData(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(buffer->shadow_.size()), buffer->shadow_.data());
    }
    glBindBuffer(GL_UNIFORM_BUFFER, loop.arenaBuffer);
    if (!recording.arena.empty())
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(recording.arena.size()), recording.arena.data(), GL_STREAM_DRAW);
}

void Execution::startReadback(const std::shared_ptr<Texture>& texture, Loop& loop,
                              const std::shared_ptr<CommandBuffer>& buffer, const std::shared_ptr<Outstanding>& outstanding) {
    size_t bytes = size_t(texture->width()) * texture->height() * 4;
    if (!texture->packBuffers_[0]) {
        glGenBuffers(2, texture->packBuffers_);
        for (GLuint pbo : texture->packBuffers_) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
        }
    }
    // Two readbacks per surface at most; the older one lands first.
    while (texture->readbacksInFlight_ >= 2) pollReadbacks(loop, true);
    GLuint pbo = texture->packBuffers_[texture->nextPackBuffer_];
    texture->nextPackBuffer_ ^= 1u;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer(*texture, 0, loop, 0));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
    const bool bgra = loop.bgraReadback;
    glReadPixels(0, 0, GLsizei(texture->width()), GLsizei(texture->height()), bgra ? kBgraExt : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++texture->readbacksInFlight_;
    ++outstanding->count;
    loop.readbacks.push_back({[held = texture, pbo, fence, bytes, bgra, buffer, outstanding](bool wait) mutable {
        GLenum status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? 1'000'000 : 0);
        if (status == GL_TIMEOUT_EXPIRED) return false;
        auto texture = std::move(held);  // released before the buffer completes
        glDeleteSync(fence);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
        auto* pixels = static_cast<const uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_READ_BIT));
        if (pixels) {
            auto& surface = *texture->surface_;
            size_t row = size_t(texture->width()) * 4;
            uint8_t* frame = surface.beginWrite();
            if (bgra)
                copyRows(pixels, row, frame, surface.plane(0).bytesPerRow, row, texture->height());
            else
                copyRowsSwappingRedBlue(pixels, row, frame, surface.plane(0).bytesPerRow, row, texture->height());
            texture->knownSeed_ = surface.endWrite();
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        --texture->readbacksInFlight_;
        if (!pixels && !outstanding->error) outstanding->error = "surface readback could not be mapped";
        texture.reset();
        if (--outstanding->count == 0) buffer->finish(outstanding->error);
        return true;
    }});
}

void Execution::notePendingFrame(const std::shared_ptr<Texture>& texture) {
    auto& surface = *texture->surface_;
    // Drawn over the frame in memory now: a CPU frame published after this
    // one replaces it, an older one does not.
    texture->knownSeed_ = surface.publishedSeed();
    texture->gpuNewer_ = true;
    surface.setPending([weakTexture = std::weak_ptr<Texture>(texture), weakCore = std::weak_ptr<Core>(texture->core_)] {
        auto core = weakCore.lock();
        if (!core) return;
        // Queued behind every command buffer committed before the read, so the
        // reader gets the newest frame.
        core->runSync([&] {
            if (auto held = weakTexture.lock()) publish(*held, core->loop());
        });
    });
}

void Execution::publish(Texture& texture, Loop& loop) {
    if (!texture.gpuNewer_.exchange(false)) return;
    auto& surface = *texture.surface_;
    if (surface.publishedSeed() == texture.knownSeed_)
        texture.knownSeed_ = readIntoSurface(loop, texture.name_, surface, texture.width(), texture.height());
    surface.clearPending();
}

void Execution::run(const std::shared_ptr<CommandBuffer>& buffer) {
    Loop& loop = buffer->core_->loop();
    Recording& recording = *buffer->recording_;
    while (glGetError() != GL_NO_ERROR) {
    }
    prepare(recording, loop);
    ExecState state(loop);
    glBindVertexArray(loop.vertexArray);
    for (auto& command : recording.commands) command(state);
    for (uint32_t i = 0; i < 16; ++i)
        if (state.enabledAttributes & (1u << i)) glDisableVertexAttribArray(i);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    for (auto& storage : recording.storageBuffers) {
        glBindBuffer(GL_COPY_READ_BUFFER, storage->name_);
        if (storage->shadow_.empty()) continue;
        const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(storage->shadow_.size()), GL_MAP_READ_BIT);
        if (mapped) {
            std::memcpy(storage->shadow_.data(), mapped, storage->shadow_.size());
            glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
    }
    GLenum error = glGetError();
    // Consumers in other contexts of the share group wait for this fence.
    std::shared_ptr<SyncHolder> shareSync;
    for (auto& texture : recording.written) {
        std::lock_guard lock(texture->shareLock_);
        if (!texture->sharedOut_) continue;
        if (!shareSync) {
            shareSync = std::make_shared<SyncHolder>();
            shareSync->sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
        texture->lastWriteSync_ = shareSync;
    }
    auto outstanding = std::make_shared<Outstanding>();
    if (error != GL_NO_ERROR) outstanding->error = glErrorText(error);
    // Frames read outside this process are copied out now; the others when
    // a reader in this process asks.
    if (error == GL_NO_ERROR)
        for (auto& texture : recording.surfaceTargets) {
            if (texture->surface_->sharedOutOfProcess()) {
                if (texture->gpuNewer_.exchange(false)) texture->surface_->clearPending();
                startReadback(texture, loop, buffer, outstanding);
            } else {
                notePendingFrame(texture);
            }
        }
    // Like Metal, the buffer completes once the GPU ran it (a software
    // rasteriser finishes its frame after glFlush returns); the GL thread
    // goes on meanwhile.
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    loop.readbacks.push_back({[done, buffer, outstanding](bool wait) {
        if (done && glClientWaitSync(done, 0, wait ? 1'000'000 : 0) == GL_TIMEOUT_EXPIRED) return false;
        if (done) glDeleteSync(done);
        if (--outstanding->count == 0) buffer->finish(outstanding->error);
        return true;
    }});
}

}  // namespace detail

void Texture::publishPendingFrame() { detail::Execution::publish(*this, core_->loop()); }

using detail::Execution;
using detail::ExecState;

namespace {

GLenum glPrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::point: return GL_POINTS;
    case PrimitiveType::line: return GL_LINES;
    case PrimitiveType::lineStrip: return GL_LINE_STRIP;
    case PrimitiveType::triangle: return GL_TRIANGLES;
    case PrimitiveType::triangleStrip: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

GLenum glBlendFactor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::zero: return GL_ZERO;
    case BlendFactor::one: return GL_ONE;
    case BlendFactor::sourceAlpha: return GL_SRC_ALPHA;
    case BlendFactor::oneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::destinationAlpha: return GL_DST_ALPHA;
    case BlendFactor::oneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::sourceColor: return GL_SRC_COLOR;
    case BlendFactor::oneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    }
    return GL_ONE;
}

GLenum glBlendOperation(BlendOperation operation) {
    switch (operation) {
    case BlendOperation::add: return GL_FUNC_ADD;
    case BlendOperation::subtract: return GL_FUNC_SUBTRACT;
    case BlendOperation::reverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::min: return GL_MIN;
    case BlendOperation::max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLint components(VertexFormat format) {
    switch (format) {
    case VertexFormat::float1: return 1;
    case VertexFormat::float2: return 2;
    case VertexFormat::float3: return 3;
    case VertexFormat::float4: return 4;
    }
    return 4;
}

}  // namespace

// ---- Command buffer ----

CommandBuffer::CommandBuffer(std::shared_ptr<detail::Core> core)
    : core_(std::move(core)), recording_(std::make_unique<detail::Recording>()) {
    recording_->alignment = size_t(core_->loop().uniformOffsetAlignment);
}

CommandBuffer::~CommandBuffer() = default;

std::shared_ptr<CommandBuffer> CommandQueue::makeCommandBuffer() {
    return std::shared_ptr<CommandBuffer>(new CommandBuffer(core_));
}

std::unique_ptr<RenderCommandEncoder> CommandBuffer::makeRenderCommandEncoder(const RenderPassDescriptor& pass) {
    auto texture = pass.colorAttachment.texture;
    if (status() != CommandBufferStatus::notEnqueued || encoderOpen_ || !texture ||
        pass.colorAttachment.level >= texture->mipmapLevelCount())
        return nullptr;
    encoderOpen_ = true;
    std::unique_ptr<RenderCommandEncoder> encoder(new RenderCommandEncoder(*this));
    uint32_t level = pass.colorAttachment.level;
    encoder->targetWidth_ = std::max(1u, texture->width() >> level);
    encoder->targetHeight_ = std::max(1u, texture->height() >> level);
    recording_->noteTarget(texture);
    auto attachment = pass.colorAttachment;
    recording_->commands.push_back([attachment, width = encoder->targetWidth_,
                                    height = encoder->targetHeight_](ExecState& s) {
        GLuint framebuffer = Execution::framebuffer(*attachment.texture, attachment.level, s.loop, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        s.forget();
        s.setScissor(false);
        s.targetWidth = width;
        s.targetHeight = height;
        s.pipeline = nullptr;
        s.hasVertexBuffer = false;
        std::fill(std::begin(s.samplers), std::end(s.samplers), nullptr);
        std::fill(std::begin(s.textures), std::end(s.textures), nullptr);
        if (attachment.loadAction == LoadAction::clear) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const auto& c = attachment.clearColor;
            glClearColor(float(c.red), float(c.green), float(c.blue), float(c.alpha));
            glClear(GL_COLOR_BUFFER_BIT);
        }
    });
    return encoder;
}

std::unique_ptr<BlitCommandEncoder> CommandBuffer::makeBlitCommandEncoder() {
    if (status() != CommandBufferStatus::notEnqueued || encoderOpen_) return nullptr;
    encoderOpen_ = true;
    return std::unique_ptr<BlitCommandEncoder>(new BlitCommandEncoder(*this));
}

std::unique_ptr<ComputeCommandEncoder> CommandBuffer::makeComputeCommandEncoder() {
    if (status() != CommandBufferStatus::notEnqueued || encoderOpen_) return nullptr;
    encoderOpen_ = true;
    return std::unique_ptr<ComputeCommandEncoder>(new ComputeCommandEncoder(*this));
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler) {
    std::lock_guard lock(lock_);
    handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    {
        std::lock_guard lock(lock_);
        if (status_ != CommandBufferStatus::notEnqueued) return;
        status_ = CommandBufferStatus::committed;
    }
    core_->post([self = shared_from_this()] { Execution::run(self); });
}

void CommandBuffer::finish(std::optional<std::string> error) {
    std::vector<std::function<void(CommandBuffer&)>> handlers;
    {
        std::lock_guard lock(lock_);
        status_ = error ? CommandBufferStatus::error : CommandBufferStatus::completed;
        if (error) error_ = *error;
        handlers.swap(handlers_);
    }
    for (auto& handler : handlers) handler(*this);
    recording_.reset();  // releases the resources the commands held
    {
        // The GL thread may still hold this buffer after waiters went on; it
        // must not hold the core then (its last reference must not go on
        // its own thread, which could not be joined).
        std::lock_guard lock(lock_);
        core_.reset();
        released_ = true;
    }
    completed_.notify_all();
}

void CommandBuffer::waitUntilCompleted() {
    std::unique_lock lock(lock_);
    if (status_ == CommandBufferStatus::notEnqueued) return;
    completed_.wait(lock, [&] { return released_; });
}

CommandBufferStatus CommandBuffer::status() const {
    std::lock_guard lock(lock_);
    return status_;
}

std::string CommandBuffer::errorText() const {
    std::lock_guard lock(lock_);
    return error_;
}

// ---- Render encoder ----

void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& pipeline) {
    if (ended_ || !pipeline) return;
    buffer_->recording_->commands.push_back([pipeline](ExecState& s) {
        s.pipeline = pipeline.get();
        s.useProgram(Execution::program(*pipeline));
        const auto& b = Execution::descriptor(*pipeline).colorAttachment;
        const GLenum blend[7] = {b.blendingEnabled,
                                 glBlendOperation(b.rgbBlendOperation),
                                 glBlendOperation(b.alphaBlendOperation),
                                 glBlendFactor(b.sourceRGBBlendFactor),
                                 glBlendFactor(b.destinationRGBBlendFactor),
                                 glBlendFactor(b.sourceAlphaBlendFactor),
                                 glBlendFactor(b.destinationAlphaBlendFactor)};
        if (s.blendKnown && std::equal(std::begin(blend), std::end(blend), std::begin(s.blend))) return;
        if (!s.blendKnown || blend[0] != s.blend[0]) {
            if (blend[0])
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        if (blend[0]) {
            glBlendEquationSeparate(blend[1], blend[2]);
            glBlendFuncSeparate(blend[3], blend[4], blend[5], blend[6]);
        }
        std::copy(std::begin(blend), std::end(blend), std::begin(s.blend));
        s.blendKnown = true;
    });
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index) {
    if (ended_ || index >= detail::kFragmentBufferBase) return;
    size_t offset = buffer_->recording_->addBytes(bytes, length);
    buffer_->recording_->commands.push_back([offset, length, index](ExecState& s) {
        if (index == 0) {
            // Attributes or a uniform block: the draw knows which.
            s.vertexBuffer = s.loop.arenaBuffer;
            s.vertexOffset = offset;
            s.vertexLength = length;
            s.hasVertexBuffer = true;
        } else {
            s.bindUniformRange(index, s.loop.arenaBuffer, offset, length);
        }
    });
}

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
    if (ended_ || !buffer || index >= detail::kFragmentBufferBase || offset > buffer->length()) return;
    detail::Recording::addOnce(buffer_->recording_->buffers, buffer);
    buffer_->recording_->commands.push_back([buffer, offset, index](ExecState& s) {
        GLuint name = Execution::name(*buffer);
        size_t length = buffer->length() - offset;
        if (index == 0) {
            s.vertexBuffer = name;
            s.vertexOffset = offset;
            s.vertexLength = length >= 16 ? length : 0;
            s.hasVertexBuffer = true;
        } else if (length >= 16) {
            s.bindUniformRange(index, name, offset, length);
        }
    });
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index) {
    if (ended_ || index >= 16) return;
    size_t offset = buffer_->recording_->addBytes(bytes, length);
    buffer_->recording_->commands.push_back([offset, length, index](ExecState& s) {
        s.bindUniformRange(detail::kFragmentBufferBase + index, s.loop.arenaBuffer, offset, length);
    });
}

void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
    if (ended_ || !buffer || index >= 16 || offset > buffer->length()) return;
    detail::Recording::addOnce(buffer_->recording_->buffers, buffer);
    buffer_->recording_->commands.push_back([buffer, offset, index](ExecState& s) {
        s.bindUniformRange(detail::kFragmentBufferBase + index, Execution::name(*buffer), offset, buffer->length() - offset);
    });
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
    if (ended_ || index >= detail::kMaxBindings) return;
    buffer_->recording_->noteSource(texture);
    buffer_->recording_->commands.push_back([texture, index](ExecState& s) {
        s.bindTexture(index, texture ? Execution::name(*texture) : 0);
        s.textures[index] = texture.get();
    });
}

void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index) {
    if (ended_ || index >= detail::kMaxBindings) return;
    buffer_->recording_->commands.push_back([sampler, index](ExecState& s) { s.samplers[index] = sampler.get(); });
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect) {
    if (ended_) return;
    int64_t x0 = std::clamp<int64_t>(rect.x, 0, targetWidth_);
    int64_t y0 = std::clamp<int64_t>(rect.y, 0, targetHeight_);
    int64_t x1 = std::clamp<int64_t>(rect.x + std::max<int64_t>(rect.width, 0), 0, targetWidth_);
    int64_t y1 = std::clamp<int64_t>(rect.y + std::max<int64_t>(rect.height, 0), 0, targetHeight_);
    buffer_->recording_->commands.push_back([x0, y0, x1, y1](ExecState& s) {
        // Rows are stored top first, so Metal's top-left rectangle is GL's as is.
        s.setScissor(true, GLint(x0), GLint(y0), GLsizei(x1 - x0), GLsizei(y1 - y0));
    });
}

namespace {

bool sameLayout(const VertexLayout& a, const VertexLayout& b) {
    if (a.stride != b.stride || a.attributes.size() != b.attributes.size()) return false;
    for (size_t i = 0; i < a.attributes.size(); ++i) {
        const auto &x = a.attributes[i], &y = b.attributes[i];
        if (x.location != y.location || x.format != y.format || x.offset != y.offset) return false;
    }
    return true;
}

}  // namespace

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount) {
    if (ended_ || vertexCount == 0) return;
    buffer_->recording_->commands.push_back([type, vertexStart, vertexCount](ExecState& s) {
        if (!s.pipeline) return;
        const auto& layout = Execution::descriptor(*s.pipeline).vertexLayout;
        if (!layout.attributes.empty()) {
            if (!s.hasVertexBuffer) return;
            // Attribute formats stay with the vertex array while pipelines of
            // the same layout follow each other; only the buffer moves.
            if (!s.attributesKnown || !sameLayout(s.attributeLayout, layout)) {
                uint32_t enabled = 0;
                for (const auto& attribute : layout.attributes) {
                    if (attribute.location >= 16) continue;
                    glVertexAttribFormat(attribute.location, components(attribute.format), GL_FLOAT, GL_FALSE,
                                         attribute.offset);
                    glVertexAttribBinding(attribute.location, 0);
                    if (!(s.enabledAttributes & (1u << attribute.location)))
                        glEnableVertexAttribArray(attribute.location);
                    enabled |= 1u << attribute.location;
                }
                for (uint32_t i = 0; i < 16; ++i)
                    if ((s.enabledAttributes & ~enabled) & (1u << i)) glDisableVertexAttribArray(i);
                s.enabledAttributes = enabled;
                s.attributeLayout = layout;
                s.attributesKnown = true;
            }
            if (s.boundVertexBuffer != s.vertexBuffer || s.boundVertexOffset != s.vertexOffset ||
                s.boundVertexStride != GLsizei(layout.stride)) {
                glBindVertexBuffer(0, s.vertexBuffer, GLintptr(s.vertexOffset), GLsizei(layout.stride));
                s.boundVertexBuffer = s.vertexBuffer;
                s.boundVertexOffset = s.vertexOffset;
                s.boundVertexStride = GLsizei(layout.stride);
            }
        } else if (s.hasVertexBuffer && s.vertexLength > 0) {
            s.bindUniformRange(0, s.vertexBuffer, s.vertexOffset, s.vertexLength);
        }
        for (uint32_t i = 0; i < detail::kMaxBindings; ++i) {
            const Texture* texture = s.textures[i];
            if (!texture) continue;
            const SamplerState* sampler = s.samplers[i] ? s.samplers[i] : s.samplers[0];
            GLuint name = s.loop.defaultLinearSampler;
            if (sampler) name = Execution::samplerFor(*sampler, *texture);
            s.bindSampler(i, name);
        }
        glDrawArrays(glPrimitive(type), GLint(vertexStart), GLsizei(vertexCount));
    });
}

void RenderCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    buffer_->encoderOpen_ = false;
}

// ---- Blit encoder ----

void BlitCommandEncoder::copyTexture(const std::shared_ptr<Texture>& source, uint32_t sourceLevel, Origin sourceOrigin,
                                     Size size, const std::shared_ptr<Texture>& destination,
                                     uint32_t destinationLevel, Origin destinationOrigin) {
    if (ended_ || !source || !destination || size.width == 0 || size.height == 0) return;
    if (sourceLevel >= source->mipmapLevelCount() || destinationLevel >= destination->mipmapLevelCount()) return;
    auto fits = [](const Texture& t, uint32_t level, Origin o, Size s) {
        return o.x + uint64_t(s.width) <= std::max(1u, t.width() >> level) &&
               o.y + uint64_t(s.height) <= std::max(1u, t.height() >> level);
    };
    if (!fits(*source, sourceLevel, sourceOrigin, size) || !fits(*destination, destinationLevel, destinationOrigin, size))
        return;
    buffer_->recording_->noteSource(source);
    buffer_->recording_->noteTarget(destination);
    buffer_->recording_->commands.push_back([=](ExecState&) {
        glCopyImageSubData(Execution::name(*source), GL_TEXTURE_2D, GLint(sourceLevel), GLint(sourceOrigin.x),
                           GLint(sourceOrigin.y), 0, Execution::name(*destination), GL_TEXTURE_2D,
                           GLint(destinationLevel), GLint(destinationOrigin.x), GLint(destinationOrigin.y), 0,
                           GLsizei(size.width), GLsizei(size.height), 1);
    });
}

void BlitCommandEncoder::copyTexture(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) {
    if (!source) return;
    copyTexture(source, 0, {}, {source->width(), source->height(), 1}, destination, 0, {});
}

void BlitCommandEncoder::generateMipmaps(const std::shared_ptr<Texture>& texture) {
    if (ended_ || !texture || texture->mipmapLevelCount() < 2) return;
    buffer_->recording_->noteTarget(texture);
    buffer_->recording_->commands.push_back([texture](ExecState&) {
        glBindTexture(GL_TEXTURE_2D, Execution::name(*texture));
        glGenerateMipmap(GL_TEXTURE_2D);
    });
}

void BlitCommandEncoder::scaleLinear(const std::shared_ptr<Texture>& source, const std::shared_ptr<Texture>& destination) {
    if (ended_ || !source || !destination) return;
    buffer_->recording_->noteSource(source);
    buffer_->recording_->noteTarget(destination);
    buffer_->recording_->commands.push_back([source, destination](ExecState& s) {
        GLuint read = Execution::framebuffer(*source, 0, s.loop, 0);
        GLuint draw = Execution::framebuffer(*destination, 0, s.loop, 1);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, GLint(source->width()), GLint(source->height()), 0, 0, GLint(destination->width()),
                          GLint(destination->height()), GL_COLOR_BUFFER_BIT,
                          source->width() == destination->width() && source->height() == destination->height()
                              ? GL_NEAREST
                              : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    });
}

void BlitCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    buffer_->encoderOpen_ = false;
}

// ---- Compute encoder ----

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& pipeline) {
    if (ended_ || !pipeline) return;
    buffer_->recording_->commands.push_back([pipeline](ExecState&) { glUseProgram(Execution::program(*pipeline)); });
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index) {
    if (ended_ || index >= detail::kMaxBindings) return;
    buffer_->recording_->noteSource(texture);
    if (texture && (texture->usage() & textureUsageShaderWrite)) buffer_->recording_->noteTarget(texture);
    buffer_->recording_->commands.push_back([texture, index](ExecState& s) {
        glActiveTexture(GL_TEXTURE0 + index);
        glBindTexture(GL_TEXTURE_2D, texture ? Execution::name(*texture) : 0);
        glBindSampler(index, s.loop.defaultNearestSampler);
        if (!texture) return;
        auto format = detail::glFormat(texture->pixelFormat());
        if (format.imageCapable)
            glBindImageTexture(index, Execution::name(*texture), 0, GL_FALSE, 0, GL_READ_WRITE, format.internalFormat);
    });
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index) {
    if (ended_ || index >= 16) return;
    size_t offset = buffer_->recording_->addBytes(bytes, length);
    buffer_->recording_->commands.push_back([offset, length, index](ExecState& s) {
        s.bindUniformRange(detail::kFragmentBufferBase + index, s.loop.arenaBuffer, offset, length);
    });
}

void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index) {
    if (ended_ || !buffer || index >= detail::kMaxBindings || offset >= buffer->length()) return;
    detail::Recording::addOnce(buffer_->recording_->buffers, buffer);
    detail::Recording::addOnce(buffer_->recording_->storageBuffers, buffer);
    buffer_->recording_->commands.push_back([buffer, offset, index](ExecState&) {
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, index, Execution::name(*buffer), GLintptr(offset),
                          GLsizeiptr(buffer->length() - offset));
    });
}

void ComputeCommandEncoder::dispatchThreadgroups(Size threadgroups) {
    if (ended_ || threadgroups.width == 0 || threadgroups.height == 0 || threadgroups.depth == 0) return;
    buffer_->recording_->commands.push_back([threadgroups](ExecState&) {
        glDispatchCompute(threadgroups.width, threadgroups.height, threadgroups.depth);
    });
}

void ComputeCommandEncoder::endEncoding() {
    if (ended_) return;
    ended_ = true;
    buffer_->encoderOpen_ = false;
    buffer_->recording_->commands.push_back([](ExecState&) { glMemoryBarrier(GL_ALL_BARRIER_BITS); });
}

}  // namespace platform::gpu
