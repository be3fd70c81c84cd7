#pragma once
// Scaling a picture down by area averaging (each output pixel the mean of the
// source area it covers), done on premultiplied values so edges of
// transparent areas keep no colour fringe.
#include "platform/image/bgra_image.h"

namespace platform::image {

// The size a picture takes when its longer side is limited to maxSide, the
// other side in proportion (rounded, at least 1). Smaller pictures keep their size.
struct Size {
    int width;
    int height;
};
Size fitWithin(int width, int height, int maxSide);

// Scales down to the given size; a size not smaller on both axes returns a copy.
BgraImage scaleDown(const BgraImage& image, int width, int height);

}  // namespace platform::image
