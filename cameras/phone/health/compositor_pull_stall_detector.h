#pragma once
// The output tick's record of its pulls per phone camera: when it last tried
// and last succeeded. Camera health reads it to tell a stalled pull apart
// from a camera that stopped sending. Any thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>

class CompositorPullStallDetector {
public:
    struct CameraState {
        double lastAttemptAt = 0;
        std::optional<double> lastSuccessAt;
        std::optional<std::string> stallCause;
    };

    static CompositorPullStallDetector& shared();

    void recordPull(const std::string& cameraID, bool success, double now);
    void reset(const std::string& cameraID);
    std::optional<CameraState> state(const std::string& cameraID) const;

private:
    mutable std::mutex lock_;  // guards states_
    std::map<std::string, CameraState> states_;
};
