#include "cameras/phone/health/compositor_pull_stall_detector.h"

CompositorPullStallDetector& CompositorPullStallDetector::shared() {
    static CompositorPullStallDetector detector;
    return detector;
}

void CompositorPullStallDetector::recordPull(const std::string& cameraID, bool success, double now) {
    std::lock_guard guard(lock_);
    auto& state = states_[cameraID];
    state.lastAttemptAt = now;
    if (success) state.lastSuccessAt = now;
    state.stallCause.reset();
}

void CompositorPullStallDetector::reset(const std::string& cameraID) {
    std::lock_guard guard(lock_);
    states_.erase(cameraID);
}

std::optional<CompositorPullStallDetector::CameraState> CompositorPullStallDetector::state(
    const std::string& cameraID) const {
    std::lock_guard guard(lock_);
    auto it = states_.find(cameraID);
    if (it == states_.end()) return std::nullopt;
    return it->second;
}
