#pragma once
// How the cards laid over the table keep clear of the seat rail: on the
// landscape overlay the swing card moves right once the rail has grown down
// into the card's band at the bottom of the screen; on the portrait overlay
// the cards fit the free band between the top-of-screen elements and the
// two-column rail. The seats on the rail are those of isRailSeat (rail_seats.h).
struct Draw;
struct RenderState;

// Design units; 0 when the rail stays above the band (or holds no seat).
float railClearance(const RenderState& state, const Draw& draw);

// Design units of the 1080-wide portrait canvas; at least 52 tall.
struct PortraitCardRegion {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The free rectangle above the portrait rail (laid out for one seat when
// none is on it) and below the top clearance (title plate, channel logo).
PortraitCardRegion portraitCardRegion(const RenderState& state, const Draw& draw);
