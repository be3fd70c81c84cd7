#include "video/compositor/overlay_view_model.h"

#include <string>

#include "core/services/log.h"

namespace {
std::weak_ptr<OverlayViewModel>& currentModel() {
    static std::weak_ptr<OverlayViewModel> model;
    return model;
}
}  // namespace

void OverlayViewModel::handleAutoSceneSwitch(const AutoSceneSwitchMessage& message) {
    Log::write(Log::video, " Auto scene switch to scene " + std::to_string(message.sceneId) + " — no scenes yet, ignored",
               Log::Level::info);
}

void OverlayViewModel::setCardCameraScene(std::int64_t scene, bool absent) {
    if (absent) return;
    if (scene < 1) {
        cardCameraScene.reset();
    } else {
        cardCameraScene = scene;
    }
}

std::shared_ptr<OverlayViewModel> OverlayViewModel::current() { return currentModel().lock(); }

void OverlayViewModel::setCurrent(const std::shared_ptr<OverlayViewModel>& model) { currentModel() = model; }
