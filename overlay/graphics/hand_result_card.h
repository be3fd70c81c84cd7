#pragma once
// The sports look's hand-result card: a slab in the top-left corner with an
// extruded lower and right face, a name plate (title line and winners) and a
// pot plate, and under it a strip of cells for the parts of a divided pot.
// The card slides in with the result frame's age and its texts run in one
// after another with the frame's content age. Stateless per frame.
#include "overlay/animator/animator_state.h"
#include "overlay/graphics/result_frame_kit.h"

struct RenderState;

// The card's geometry for one frame, in surface points.
struct HandResultCardLayout {
    float progress = 0, alpha = 0;
    float x = 0, x2 = 0, width = 0;
};
HandResultCardLayout handResultCardLayout(const HandResultWording& wording, const Animator::ResultFrameDraw& frame,
                                          float canvasOpacity, float surfaceWidth, float s);

// The title line: the localised badge, and "  /  " and the tournament's name when a title is shown.
std::string handResultCardTitle(const HandResultWording& wording, const RenderState& state);

// platePipeline draws the two plates (the renderer's sports board pipeline);
// without it the plates are left out and the rest is drawn. Each plate is one
// quad of vertex colour (a, a, a, a), uv 0…1, with fragment blocks 0 (26 s,
// sheen phase 0…1 over 8 s, s, 0), 1 the plate colour, 2 its centre and half
// extent, 3 the corner radius (one float), 4 three colour stops.
void drawHandResultCard(const HandResultWording& wording, const RenderState& state,
                        const Animator::ResultFrameDraw& frame, TextRenderer& text, const ResultFrameCanvas& canvas,
                        const ResultFrameCanvas::PSO& platePipeline, float s, double time);
