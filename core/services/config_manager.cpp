#include "core/services/config_manager.h"

namespace {
std::atomic<bool> trainingDataCaptureCopy{true};
}

ConfigManager& ConfigManager::shared() {
    static ConfigManager manager;
    return manager;
}

ConfigManager::ConfigManager() {
    trainingCopy_ = featureTrainingDataCapture.publisher().sink(
        [](const bool& on) { trainingDataCaptureCopy.store(on, std::memory_order_relaxed); });
}

bool ConfigManager::trainingDataCaptureSwitch() {
    // Reading the switch makes the shared manager, so its copy is wired.
    static ConfigManager& manager = shared();
    (void)manager;
    return trainingDataCaptureCopy.load(std::memory_order_relaxed);
}
