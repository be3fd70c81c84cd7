#include "overlay/board/board_frame.h"

#include "overlay/renderer/native_overlay_renderer.h"

namespace overlay::board {

BoardPipelines BoardPipelines::from(const NativeOverlayRenderer& r, OverlaySkin skin) {
    BoardPipelines p;
    p.solid = r.solidPSO;
    p.textured = r.texturedPSO;
    p.sdf = r.sdfRoundedRectPSO;
    p.shadow = r.shadowRoundedRectPSO;
    p.equityRing = r.equityRingPSO;
    p.card3D = r.card3DPSO;
    p.cardDim = r.cardDimPSO;
    const auto hatch = r.diagHatchSkinPSOs.find(skin.value);
    p.hatch = hatch != r.diagHatchSkinPSOs.end() && hatch->second ? hatch->second : r.diagHatchPSO;
    const auto ring = r.neonRingSkinPSOs.find(skin.value);
    p.neonRing = ring != r.neonRingSkinPSOs.end() && ring->second ? ring->second : r.neonRingPSO;
    return p;
}

}  // namespace overlay::board
