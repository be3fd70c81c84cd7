#include "platform/gpu/bilinear_scaler.h"

namespace platform::gpu {

void BilinearScaler::encode(CommandBuffer& commandBuffer, const std::shared_ptr<Texture>& source,
                            const std::shared_ptr<Texture>& destination) const {
    auto encoder = commandBuffer.makeBlitCommandEncoder();
    if (!encoder) return;
    encoder->label = label;
    encoder->scaleLinear(source, destination);
    encoder->endEncoding();
}

}  // namespace platform::gpu
