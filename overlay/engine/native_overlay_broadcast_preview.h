#pragma once
// The live native overlay inside the operator's scene previews. The preview
// (a value with no inputs) makes one host view, which subscribes to the
// overlay broadcaster and shows whatever surface the broadcaster's paint
// gives its backing layer; it draws nothing itself. Its one sublayer, the
// program layer, carries the program frame during the supernova fade and is
// hidden at all other times. The toolkit item that places the preview in a
// scene tile takes no input from it (hit testing off) and draws its layers.
//
// Main thread only.
#include <memory>

#include "overlay/engine/native_overlay_iosurface_broadcaster.h"
#include "overlay/engine/preview_layer.h"

class NativeBroadcastPreviewHostView : public LayerBackedView {
public:
    // Builds the program layer and the backing layer and hosts the latter;
    // the view stays out of the broadcaster's list until subscribed.
    explicit NativeBroadcastPreviewHostView(LayerRect frame,
                                            std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> broadcaster);
    // Leaves the broadcaster's list (stopping its clock when it was the last).
    ~NativeBroadcastPreviewHostView() override;

    // A backing layer: clear, fitted with its aspect kept, masked to bounds.
    static std::shared_ptr<PreviewLayer> makeBackingLayer();
    // Keeps the backing layer on the view's bounds and the program layer on
    // the backing layer's bounds.
    void layout() override;
    // Takes the program frame off the program layer, if it shows one.
    void hideProgram();
    const std::weak_ptr<NativeOverlayIOSurfaceBroadcaster>& broadcaster() const { return broadcaster_; }

    bool didReceiveFirstSurface = false;
    bool hasLoggedMount = false;
    std::shared_ptr<PreviewLayer> programLayer;
    // Kept referenced while the program layer shows its surface.
    std::shared_ptr<platform::surface::Surface> programBuffer;

private:
    std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> broadcaster_;
};

struct NativeOverlayBroadcastPreview {
    // A subscribed host view with a zero frame (to the process's broadcaster
    // unless another is given).
    static std::shared_ptr<NativeBroadcastPreviewHostView> makeView(
        NativeOverlayIOSurfaceBroadcaster& broadcaster = NativeOverlayIOSurfaceBroadcaster::shared());
    // Unsubscribes the view and leaves it empty with a zero frame.
    static void dismantleView(NativeBroadcastPreviewHostView& view);
};
