#include "cameras/phone/controls/native_stream_client.h"

void NativeStreamClient::setFrameHook(FrameHook hook) {
    std::lock_guard guard(lock_);
    hook_ = std::move(hook);
}

bool NativeStreamClient::hasFrameHook() const {
    std::lock_guard guard(lock_);
    return static_cast<bool>(hook_);
}

void NativeStreamClient::deliverFrame(const Frame& frame) {
    FrameHook hook;
    {
        std::lock_guard guard(lock_);
        hook = hook_;
    }
    if (hook) hook(frame);
}

void NativeStreamClient::pushPendingCaptureTime(double seconds) {
    std::lock_guard guard(lock_);
    pendingCaptureTimes_.push_back(seconds);
    while (pendingCaptureTimes_.size() > 256) pendingCaptureTimes_.pop_front();  // a stalled decoder never grows it unbounded
}

std::optional<double> NativeStreamClient::popOldestCaptureTime() {
    std::lock_guard guard(lock_);
    if (pendingCaptureTimes_.empty()) return std::nullopt;
    const double t = pendingCaptureTimes_.front();
    pendingCaptureTimes_.pop_front();
    return t;
}

void NativeStreamClient::noteDataReceived(double atSeconds, bool wholeFrame) {
    std::lock_guard guard(lock_);
    lastDataReceivedTime_ = atSeconds;
    if (wholeFrame) frameCount_ += 1;
}

std::int64_t NativeStreamClient::frameCount() const {
    std::lock_guard guard(lock_);
    return frameCount_;
}

std::optional<double> NativeStreamClient::lastDataReceivedTime() const {
    std::lock_guard guard(lock_);
    return lastDataReceivedTime_;
}
