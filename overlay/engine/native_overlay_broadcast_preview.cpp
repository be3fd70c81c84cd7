#include "overlay/engine/native_overlay_broadcast_preview.h"

#include "core/services/log.h"
#include "platform/surface/surface.h"

namespace {

std::shared_ptr<PreviewLayer> makeProgramLayer() {
    auto layer = std::make_shared<PreviewLayer>();
    layer->contentsGravity = LayerContentsGravity::resizeAspect;
    layer->minificationFilter = LayerFilter::trilinear;
    layer->magnificationFilter = LayerFilter::linear;
    layer->masksToBounds = false;
    layer->opacity = 0;
    return layer;
}

}  // namespace

NativeBroadcastPreviewHostView::NativeBroadcastPreviewHostView(
    LayerRect frame, std::weak_ptr<NativeOverlayIOSurfaceBroadcaster> broadcaster)
    : programLayer(makeProgramLayer()), broadcaster_(std::move(broadcaster)) {
    this->frame = frame;
    auto backing = makeBackingLayer();
    backing->sublayers.push_back(programLayer);
    layer = std::move(backing);
}

NativeBroadcastPreviewHostView::~NativeBroadcastPreviewHostView() {
    // Already gone from the list's point of view (its weak entry expired):
    // this sweeps it out and stops the clock when nothing else is listed.
    if (auto broadcaster = broadcaster_.lock()) broadcaster->unsubscribe(this);
}

std::shared_ptr<PreviewLayer> NativeBroadcastPreviewHostView::makeBackingLayer() {
    auto layer = std::make_shared<PreviewLayer>();
    layer->backgroundColor = PreviewLayer::clearColor;
    layer->contentsGravity = LayerContentsGravity::resizeAspect;
    layer->minificationFilter = LayerFilter::trilinear;
    layer->magnificationFilter = LayerFilter::linear;
    layer->masksToBounds = true;
    layer->opacity = 1;
    return layer;
}

void NativeBroadcastPreviewHostView::layout() {
    if (!layer) return;
    layer->masksToBounds = true;
    layer->frame = bounds();
    programLayer->frame = layer->bounds();
}

void NativeBroadcastPreviewHostView::hideProgram() {
    if (programLayer->opacity == 0 && !programBuffer) return;
    programLayer->opacity = 0;
    programLayer->setContents(nullptr);
    programBuffer.reset();
}

std::shared_ptr<NativeBroadcastPreviewHostView> NativeOverlayBroadcastPreview::makeView(
    NativeOverlayIOSurfaceBroadcaster& broadcaster) {
    auto view = std::make_shared<NativeBroadcastPreviewHostView>(LayerRect{}, broadcaster.weak_from_this());
    broadcaster.subscribe(view);
    if (!view->hasLoggedMount) {
        view->hasLoggedMount = true;
        Log::write(Log::general, "[NativeOverlayBroadcastPreview] Mounted in view hierarchy, subscribed to broadcaster",
                   Log::Level::default_);
    }
    return view;
}

void NativeOverlayBroadcastPreview::dismantleView(NativeBroadcastPreviewHostView& view) {
    if (auto broadcaster = view.broadcaster().lock()) broadcaster->unsubscribe(&view);
    if (view.layer) view.layer->setContents(nullptr);
    view.hideProgram();
    if (view.layer) view.layer->frame = LayerRect{};
}
