#include "overlay/engine/preview_layer.h"

#include "platform/surface/surface.h"

void PreviewLayer::setContents(std::shared_ptr<platform::surface::Surface> surface) {
    contents_ = std::move(surface);
    ++contentsAssignments_;
}
