#pragma once
// How far the swing card moves right so that it keeps clear of the landscape
// seat rail once the rail has grown down into the card's band at the bottom
// of the screen. The seats on the rail are those of isRailSeat (rail_seats.h).
struct Draw;
struct RenderState;

// Design units; 0 when the rail stays above the band (or holds no seat).
float railClearance(const RenderState& state, const Draw& draw);
