#pragma once
// The pot bar near the bottom of the overlay: the slanted metal plate with
// "POT", the pot, the blinds (or the bomb-pot ante) and the house wordmark,
// and the community cards standing on its top edge. Once per frame after the
// seat pass; it decides for the frame whether the bar and its cards show,
// where, and how opaque.
#include <array>

#include "core/model/render_state.h"
#include "overlay/board/board_frame.h"
#include "overlay/board/seat_primitives.h"

namespace overlay::board {

void drawPotBar(const RenderState& state, BoardFrame& frame);

// The pot bar's card quads: uv over the atlas rectangle (left, top, right,
// bottom); dim clamped to 0…1 and drawn with the dim pipeline above 0.001.
void drawCardQuad(OverlayEncoder& encoder, const PSO& base, const std::shared_ptr<platform::gpu::Texture>& texture,
                  const PSO& dimPipeline, SurfaceSize surfaceSize, float x, float y, float w, float h,
                  const std::array<float, 4>& uv, float dim, float opacity);
// The same quad sheared horizontally about its middle by k (top edge moved
// left by k·h/2, bottom edge right), opaque.
void drawSkewedCardQuad(OverlayEncoder& encoder, const PSO& base, const std::shared_ptr<platform::gpu::Texture>& texture,
                        const PSO& dimPipeline, SurfaceSize surfaceSize, float x, float y, float w, float h,
                        const std::array<float, 4>& uv, float dim, float skew);

}  // namespace overlay::board
