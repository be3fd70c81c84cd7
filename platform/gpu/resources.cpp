#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gpu/detail/gl_core.h"
#include "platform/gpu/detail/gl_formats.h"
#include "platform/gpu/device.h"

namespace platform::gpu {

void Texture::getBytes(void* out, size_t bytesPerRow, const Region& region, uint32_t level) const {
    if (level >= descriptor_.mipmapLevelCount || !out) return;
    auto format = detail::glFormat(descriptor_.pixelFormat);
    size_t rowBytes = size_t(region.size.width) * bytesPerPixel(descriptor_.pixelFormat);
    core_->runSync([&] {
        auto& loop = core_->loop();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, loop.scratchFramebuffers[0]);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, GLint(level));
        std::vector<uint8_t> pixels(rowBytes * region.size.height);
        GLenum readFormat = format.format, readType = format.type;
        bool swap = format.swapRedBlue;
        if (descriptor_.pixelFormat == PixelFormat::r8Unorm || descriptor_.pixelFormat == PixelFormat::rg8Unorm) {
            // Always-supported read format, narrowed afterwards.
            std::vector<uint8_t> rgba(size_t(region.size.width) * 4 * region.size.height);
            glReadPixels(GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                         GLsizei(region.size.height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            size_t channels = descriptor_.pixelFormat == PixelFormat::r8Unorm ? 1 : 2;
            for (size_t i = 0; i < size_t(region.size.width) * region.size.height; ++i)
                for (size_t c = 0; c < channels; ++c) pixels[i * channels + c] = rgba[i * 4 + c];
        } else {
            if (format.swapRedBlue && loop.bgraReadback) {
                readFormat = detail::kBgraExt;  // GL swaps for us
                swap = false;
            }
            glReadPixels(GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                         GLsizei(region.size.height), readFormat, readType, pixels.data());
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (swap)
            detail::copyRowsSwappingRedBlue(pixels.data(), rowBytes, static_cast<uint8_t*>(out), bytesPerRow, rowBytes,
                                            region.size.height);
        else
            detail::copyRows(pixels.data(), rowBytes, static_cast<uint8_t*>(out), bytesPerRow, rowBytes,
                             region.size.height);
    });
}

std::shared_ptr<Buffer> Device::makeBuffer(size_t length) {
    std::shared_ptr<Buffer> buffer(new Buffer(core_, length));
    core_->runSync([&] {
        glGenBuffers(1, &buffer->name_);
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name_);
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(std::max<size_t>(length, 16)), nullptr, GL_DYNAMIC_DRAW);
    });
    return buffer;
}

std::shared_ptr<Buffer> Device::makeBuffer(const void* bytes, size_t length) {
    auto buffer = makeBuffer(length);
    if (bytes && length) std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

Buffer::~Buffer() {
    core_->post([name = name_] { glDeleteBuffers(1, &name); });
}

std::shared_ptr<SamplerState> Device::makeSamplerState(const SamplerDescriptor& descriptor) {
    std::shared_ptr<SamplerState> sampler(new SamplerState(core_, descriptor));
    core_->runSync([&] {
        GLuint names[2] = {0, 0};
        glGenSamplers(2, names);
        auto filter = [](SamplerMinMagFilter f) { return f == SamplerMinMagFilter::linear ? GL_LINEAR : GL_NEAREST; };
        GLint minFilter = filter(descriptor.minFilter);
        if (descriptor.mipFilter == SamplerMipFilter::nearest)
            minFilter = descriptor.minFilter == SamplerMinMagFilter::linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (descriptor.mipFilter == SamplerMipFilter::linear)
            minFilter = descriptor.minFilter == SamplerMinMagFilter::linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        auto wrap = [](SamplerAddressMode mode) {
            switch (mode) {
            case SamplerAddressMode::repeat: return GL_REPEAT;
            case SamplerAddressMode::mirrorRepeat: return GL_MIRRORED_REPEAT;
            case SamplerAddressMode::clampToZero: return GL_CLAMP_TO_BORDER;
            case SamplerAddressMode::clampToEdge: break;
            }
            return GL_CLAMP_TO_EDGE;
        };
        for (GLuint name : names) {
            const bool full = name == names[0];
            glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, full ? minFilter : filter(descriptor.minFilter));
            glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter(descriptor.magFilter));
            glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(descriptor.sAddressMode));
            glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(descriptor.tAddressMode));
            if (full && core_->loop().anisotropy && descriptor.maxAnisotropy > 1)
                glSamplerParameterf(name, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */, float(descriptor.maxAnisotropy));
        }
        sampler->name_ = names[0];
        sampler->singleLevelName_ = names[1];
    });
    return sampler;
}

SamplerState::~SamplerState() {
    core_->post([names = std::array<GLuint, 2>{name_, singleLevelName_}] { glDeleteSamplers(2, names.data()); });
}

}  // namespace platform::gpu
