#pragma once
// The two seat grids every drawer of seat graphics shares: the seat rail down
// the left of the horizontal canvas, the two-column grid above the board of
// the vertical canvas, and the lead that leaves room for a second equity
// badge. Seat plates are 460 units wide (640 with four or five hole cards)
// and 220 units tall; the layouts turn units into canvas points.
#include <string_view>

struct Draw;
struct RenderState;

struct MomentColumnsLayout {
    float scale = 1, top = 0, rowHeight = 0, rowGap = 0, leftColumnX = 0, rightColumnX = 0;
};

struct SeatRowLayout {
    float scale = 1, rowHeight = 0, rowGap = 0, firstRowY = 0;
};

// 25 when a seat in the hand shows equities for exactly two boards, else 0.
float twoCardSeatOffset(const RenderState& state);

// The vertical canvas's two columns (1080 points wide); the lead is in units.
MomentColumnsLayout momentColumnsLayout(int seatCount, std::string_view gameMode, float lead);

// The horizontal canvas's rail; margins in units of a 1080-high design, lead in units.
SeatRowLayout seatRowLayout(int seatCount, float canvasWidth, float canvasHeight, float lead, float topMargin,
                            float bottomMargin);

// The rail's height in design points from the canvas top for an equity moment
// card to start under; 0 with no live seat or when the card stands beside the
// rail (side clearance above 0).
float seatRailHeight(const RenderState& state, const Draw& draw, float sideClearance);
