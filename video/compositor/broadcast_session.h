#pragma once
// Whether the show is on air. One process-wide instance; readers take `lock`
// for the read of `isActive`.
#include <chrono>
#include <mutex>
#include <optional>

namespace video {

struct BroadcastSession {
    static BroadcastSession& shared();

    std::mutex lock;  // guards isActive and activatedAt
    bool isActive = false;
    std::optional<std::chrono::system_clock::time_point> activatedAt;

    bool isLive() {
        std::lock_guard guard(lock);
        return isActive;
    }
};

}  // namespace video
