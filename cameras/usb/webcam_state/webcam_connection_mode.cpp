#include "cameras/usb/webcam_state/webcam_connection_mode.h"

#include <chrono>

#include "core/services/config_manager.h"
#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"

WebcamConnectionMode& WebcamConnectionMode::shared() {
    static WebcamConnectionMode mode;
    return mode;
}

void WebcamConnectionMode::identifySeat(std::int64_t seat) {
    if (seat < 1 || seat > ConfigManager::shared().tableSeats.get()) return;
    flashingSeat.set(seat);
    Log::write(Log::webcam, "📷 [Identify] Flashing seat " + std::to_string(seat), Log::Level::info);
    auto token = ++flashToken_;
    platform::dispatch::DispatchQueue::main().asyncAfter(std::chrono::seconds(2), [this, token] {
        // A later flash owns the clearing.
        if (token == flashToken_) flashingSeat.set(std::nullopt);
    });
}
