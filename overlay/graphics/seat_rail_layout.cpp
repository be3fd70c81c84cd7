#include "overlay/graphics/seat_rail_layout.h"

#include "core/model/render_state.h"

float twoBoardSeatOffset(const RenderState& state) {
    for (const auto& seat : state.seats)
        if (seat.inHand && seat.winPercentageBoards && seat.winPercentageBoards->size() == 2) return 25;
    return 0;
}
