#include "overlay/animator/animator_state.h"

#include <algorithm>

#include "core/model/render_state.h"

namespace {
bool anyDealt(const std::vector<std::string>& cards) {
    return std::any_of(cards.begin(), cards.end(), [](const std::string& c) { return !c.empty(); });
}
}  // namespace

bool Animator::potBarShouldShow(const RenderState& state, double time) const {
    if (forcePotHideUntilNextHand) return false;
    if (anyDealt(state.board)) return true;
    for (const auto& board : state.boards)
        if (anyDealt(board)) return true;
    if (boardBulkFlips || anyDealt(latchedBoardForBulk)) return true;
    for (const auto& [seat, anim] : seatAnims)
        if (anim.startTime && time - *anim.startTime < 6 && time < *anim.startTime + anim.duration) return true;
    return state.pot > 0;
}
