#include "features/health/scene_diagnostics.h"

#include <chrono>

#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_timer.h"

namespace features::health {

SceneDiagnostics::SceneDiagnostics(std::weak_ptr<OverlayViewModel> viewModel) : viewModel_(std::move(viewModel)) {}

SceneDiagnostics::~SceneDiagnostics() = default;

void SceneDiagnostics::start() {
    if (timer_) return;
    std::weak_ptr<SceneDiagnostics> weakSelf = weak_from_this();
    timer_ = std::make_unique<platform::dispatch::DispatchTimer>(platform::dispatch::DispatchQueue::main(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->writeSummary();
    });
    timer_->schedule(std::chrono::seconds(kIntervalSeconds), std::chrono::seconds(kIntervalSeconds));
}

void SceneDiagnostics::note(std::int64_t scene, std::string state) { perScene_[scene] = std::move(state); }

std::string SceneDiagnostics::summary() const {
    std::string line;
    for (const auto& [scene, state] : perScene_) {
        if (!line.empty()) line += " · ";
        line += "scene " + std::to_string(scene) + ": " + state;
    }
    return line;
}

void SceneDiagnostics::writeSummary() {
    if (viewModel_.expired()) return;
    auto line = summary();
    if (line.empty()) return;
    Log::write(Log::video, "[SceneDiag] " + line, Log::Level::info);
}

}  // namespace features::health
