#pragma once
// The outs strips on the horizontal canvas: each strip stands right of its
// player's plate on the seat rail and follows the plate through its moves,
// slide-outs, action-on shift and nudges. A strip that would run into the
// event title moves into a stack under the title and then names its player.
// The rail read-outs are shared with the tank callout, which stands where a
// seat's first strip would.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "overlay/graphics/outs_strip_common.h"

namespace OutsStrip {

// One strip placed for this frame.
struct Placed {
    OutsTimeline::Strip strip;
    std::optional<std::string> name;  // set only for a displaced strip
    Point2 topLeft{0, 0};             // pixels
    Point2 size{0, 0};                // pixels
    float scale = 1;                  // pixels per design unit
    float opacity = 1;                // before the strip's own entrance and exit
    bool displaced = false;           // moved into the stack under the event title
    StripLayout layout;               // the head and slots as drawn
};

// A rail seat (of railSeatsOnAir) as the graphics beside it follow it: its animated top (pixels)
// and scale (pixels per unit), and the sideways offset (units) and opacity of
// the action-on shift, the bump and the card-camera hide.
struct RailSeatPose {
    float y = 0, scale = 1;
    float offset = 0, opacity = 1;
};
RailSeatPose railSeatPose(const RenderState& state, const std::vector<SeatInfo>& rail, std::size_t index,
                          const Animator& animator, float width, float height, double now);

// Where, in units from the plate's left, a strip starts: right of the 460-unit
// plate, or the 640-unit plate of the Omaha forms.
float railStripColumnX(const RenderState& state);

// The strips to draw, in placement order (pushes back strips of seats still animating).
std::vector<Placed> placeOutsStripsHorizontal(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                                              const Animator& animator, double now);

void drawOutsStripsHorizontal(const RenderState& state, const Context& ctx, OutsTimeline& timeline,
                              const Animator& animator, double now);

}  // namespace OutsStrip
