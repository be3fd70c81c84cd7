#include "overlay/board/board_animation.h"

#include "core/model/render_state.h"
#include "overlay/graphics/pot_bar.h"

namespace overlay::board {

bool BoardAnimation::potBarVisible(const RenderState& state, double) const {
    return PotBar::anyBoardCardDealt(false, state) || PotBar::anyBoardCardDealt(true, state) || state.pot > 0;
}

}  // namespace overlay::board
