#pragma once
// Measures of the seat rail that the cards laid over the table keep clear of.
struct RenderState;

// 25 design units of extra rail room when some seat in the hand is run
// twice (two per-board chances), else 0.
float twoBoardSeatOffset(const RenderState& state);
