#pragma once
// The bilinear image scaler (the stand-in for the Metal Performance Shaders
// kernel): scales a whole texture onto another by a linear framebuffer blit.
// Edges clamp.
#include <memory>
#include <string>

#include "platform/gpu/command_buffer.h"

namespace platform::gpu {

class BilinearScaler {
public:
    explicit BilinearScaler(std::string label = {}) : label(std::move(label)) {}
    void encode(CommandBuffer& commandBuffer, const std::shared_ptr<Texture>& source,
                const std::shared_ptr<Texture>& destination) const;
    std::string label;
};

}  // namespace platform::gpu
