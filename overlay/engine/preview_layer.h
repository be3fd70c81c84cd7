#pragma once
// The layer tree of the overlay's preview views, free of any view toolkit: a
// layer shows a shared surface as its contents (no copy; whoever draws the
// view on screen reads the surface, or the GL texture behind it), with a
// frame, an opacity and the fit and filters to scale it with. A layer-backed
// view owns one such layer and says whether it is shown in a window. The
// toolkit item that puts a view on screen sets its frame and window state and
// draws its layers; the overlay code only sets what they show.
//
// Main thread only. These layers never animate a change, so no transaction
// is needed to keep one from animating.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform::surface {
class Surface;
}

struct LayerRect {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const LayerRect&, const LayerRect&) = default;
};

enum class LayerContentsGravity { resize, resizeAspect };
enum class LayerFilter { nearest, linear, trilinear };

class PreviewLayer {
public:
    using Color = std::array<float, 4>;  // premultiplied red, green, blue, alpha
    static constexpr Color clearColor{0, 0, 0, 0};

    // What the layer shows. Every assignment counts, even of the same surface:
    // a surface whose pixels changed is assigned again so that the drawing
    // side reads it again.
    const std::shared_ptr<platform::surface::Surface>& contents() const { return contents_; }
    void setContents(std::shared_ptr<platform::surface::Surface> surface);
    std::uint64_t contentsAssignments() const { return contentsAssignments_; }

    LayerRect frame;
    std::optional<Color> backgroundColor;  // none: no background at all
    LayerContentsGravity contentsGravity = LayerContentsGravity::resize;
    LayerFilter minificationFilter = LayerFilter::linear;
    LayerFilter magnificationFilter = LayerFilter::linear;
    bool masksToBounds = false;
    float opacity = 1;
    std::vector<std::shared_ptr<PreviewLayer>> sublayers;

    LayerRect bounds() const { return {0, 0, frame.width, frame.height}; }

private:
    std::shared_ptr<platform::surface::Surface> contents_;
    std::uint64_t contentsAssignments_ = 0;
};

class LayerBackedView {
public:
    virtual ~LayerBackedView() = default;

    // None until the view is given a layer.
    std::shared_ptr<PreviewLayer> layer;
    // The view's place in its parent, and its own coordinate space.
    LayerRect frame;
    LayerRect bounds() const { return {0, 0, frame.width, frame.height}; }
    // Set by the toolkit while the view is part of a shown window.
    bool inWindow = false;

    virtual void layout() {}
};
