#pragma once
// The scales of cards shown side by side in one centred row: each as large as
// the room allows, heights evened out towards the tallest but never more than
// 1.4 times the smallest scale, and the whole row shrunk to the row width.
#include <vector>

#include "overlay/engine/overlay_layout.h"

// `largest` caps every scale, `rowWidth` and `room` bound the row, `gap` is
// the space between cards. One scale per size, in order.
std::vector<float> rowScales(const std::vector<LayoutSize>& sizes, float largest, float rowWidth, float room,
                             float gap);
