#pragma once
// Whether the show is on air, for the whole process. Any thread may read the
// flag; every change is logged and announced with the notification
// "BroadcastSessionStateChanged" (user info "isActive", and on the way off
// "streamDurationSeconds"), posted on the writer's thread after the lock.
#include <chrono>
#include <mutex>
#include <optional>

namespace video {

class BroadcastSession {
public:
    static BroadcastSession& shared();
    static constexpr const char* kStateChangedNotification = "BroadcastSessionStateChanged";

    bool isActive() const;
    // Writing the current value again changes nothing and posts nothing.
    void setIsActive(bool active);
    // When the flag last became true; none while off.
    std::optional<std::chrono::system_clock::time_point> activatedAt() const;

    // Kept for readers written against the first form.
    bool isLive() const { return isActive(); }

private:
    mutable std::mutex lock_;  // guards isActive_ and activatedAt_
    bool isActive_ = false;
    std::optional<std::chrono::system_clock::time_point> activatedAt_;
};

}  // namespace video
