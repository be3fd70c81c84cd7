#pragma once
// What the seat HUD and the pot bar draw with in one frame: the recording
// encoder, the overlay pipelines (the current skin's hatch and neon ring
// variants already chosen), the caches, the surface size and the frame time,
// and the animator's view. Built per frame on the drawing thread.
#include <array>
#include <memory>

#include "overlay/board/board_animation.h"
#include "overlay/engine/overlay_encoder.h"
#include "overlay/engine/overlay_skin.h"

class CardAtlas;
class NativeOverlayRenderer;
class OverlayAvatarCache;
class TextRenderer;

namespace overlay::board {

struct BoardPipelines {
    using PSO = std::shared_ptr<platform::gpu::RenderPipelineState>;
    PSO solid, textured, sdf, hatch, shadow, neonRing, equityRing, card3D, cardDim;

    // The renderer's pipelines, with the skin's hatch and ring variants when it has them.
    static BoardPipelines from(const NativeOverlayRenderer& renderer, OverlaySkin skin);
};

struct BoardFrame {
    OverlayEncoder* encoder = nullptr;
    BoardPipelines pso;
    std::array<float, 2> surfaceSize{1920, 1080};  // logical pixels
    double now = 0;
    std::shared_ptr<TextRenderer> text;
    std::shared_ptr<CardAtlas> atlas;             // none: placeholders
    std::shared_ptr<OverlayAvatarCache> avatars;  // none: initials
    std::shared_ptr<platform::gpu::Texture> wordmark;
    BoardAnimation* animation = nullptr;  // none: nothing animates

    bool vertical() const { return surfaceSize[1] > surfaceSize[0]; }
};

}  // namespace overlay::board
