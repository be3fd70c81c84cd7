#include "overlay/graphics/telestrator_store.h"

#include <chrono>

#include "core/services/log.h"
#include "platform/dispatch/clock.h"

namespace overlay::graphics {

TelestratorStore& TelestratorStore::shared() {
    static TelestratorStore store;
    return store;
}

void TelestratorStore::addStroke(TelestratorStroke stroke) {
    std::function<void()> callback;
    {
        std::lock_guard guard(lock_);
        strokes_.push_back(std::move(stroke));
        callback = onChange_;
    }
    if (callback) callback();
}

std::vector<TelestratorStroke> TelestratorStore::strokes() const {
    std::lock_guard guard(lock_);
    return strokes_;
}

double TelestratorStore::boardResetAt() const {
    std::lock_guard guard(lock_);
    return boardResetAt_;
}

void TelestratorStore::sceneCut(std::optional<double> now) {
    double at = now ? *now : std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
    std::function<void()> callback;
    {
        std::lock_guard guard(lock_);
        boardResetAt_ = at;
        if (strokes_.empty()) return;
        strokes_.clear();
        callback = onChange_;
    }
    Log::write(Log::general, "✏️ [telestrator] scene cut: lines cleared", Log::Level::info);
    if (callback) callback();
}

void TelestratorStore::setChangeCallback(std::function<void()> callback) {
    std::lock_guard guard(lock_);
    onChange_ = std::move(callback);
}

}  // namespace overlay::graphics
