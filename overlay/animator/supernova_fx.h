#pragma once
// The bomb-pot supernova as the GPU compositor sees it: when it started (set
// by the animator's frame update while it plays) and the camera motion of the
// effect at a time from the detonation.
#include <optional>

#include "video/compositor/compositor_shader_blocks.h"

namespace overlay::animator {

// The supernova's start (absolute seconds), none while it does not play.
std::optional<double> supernovaStartTime();
void setSupernovaStartTime(std::optional<double> start);

// The effect's shake, rotation, punch-in and colour fringe at t seconds from
// the detonation (negative while the star collapses). A pure function of t.
video::NovaFX supernovaParameters(float t);

}  // namespace overlay::animator
