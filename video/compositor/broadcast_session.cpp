#include "video/compositor/broadcast_session.h"

#include <any>
#include <map>
#include <string>

#include "core/services/log.h"
#include "platform/observe/notification_center.h"

namespace video {

BroadcastSession& BroadcastSession::shared() {
    static BroadcastSession instance;
    return instance;
}

bool BroadcastSession::isActive() const {
    std::lock_guard guard(lock_);
    return isActive_;
}

std::optional<std::chrono::system_clock::time_point> BroadcastSession::activatedAt() const {
    std::lock_guard guard(lock_);
    return activatedAt_;
}

void BroadcastSession::setIsActive(bool active) {
    std::optional<double> duration;
    {
        std::lock_guard guard(lock_);
        if (active == isActive_) return;
        auto now = std::chrono::system_clock::now();
        if (active) {
            activatedAt_ = now;
        } else if (activatedAt_) {
            duration = std::chrono::duration<double>(now - *activatedAt_).count();
            activatedAt_.reset();
        }
        isActive_ = active;
    }
    Log::write(Log::webcam, std::string("📡 BroadcastSession: isActive = ") + (active ? "true" : "false"),
               Log::Level::info);
    std::map<std::string, std::any> info{{"isActive", active}};
    if (duration) info["streamDurationSeconds"] = *duration;
    platform::observe::NotificationCenter::defaultCenter().post(kStateChangedNotification, nullptr, std::move(info));
}

}  // namespace video
