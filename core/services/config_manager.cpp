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

std::optional<BrandLook> ConfigManager::liveBrandLook(bool tournament) const {
    const auto& id = tournament ? brandLiveTournamentLookID : brandLiveCashLookID;
    if (!id) return std::nullopt;
    for (const auto& look : brandLooks)
        if (look.id == *id) return look;
    return std::nullopt;
}

std::vector<BrandPlacement> ConfigManager::livePlacements(bool tournament) const {
    std::vector<BrandPlacement> result;
    auto onAir = [&result](const BrandLook& look, bool lendToTournament) {
        for (const auto& placement : look.placements) {
            if (placement.cuedOff) continue;
            result.push_back(placement);
            if (lendToTournament && placement.screens.count(BrandStudioScreen::liveHand))
                result.back().screens.insert(BrandStudioScreen::tournament);
        }
    };
    if (auto look = liveBrandLook(tournament)) {
        onAir(*look, false);
        return result;
    }
    if (!tournament) return result;
    // A room with tournament looks of its own never borrows the cash look.
    for (const auto& look : brandLooks)
        if (look.suite == BrandSuite::tournament) return result;
    if (auto cash = liveBrandLook(false)) onAir(*cash, true);
    return result;
}

std::vector<BrandPlacement> ConfigManager::placementsForScreen(BrandSuite screen) const {
    return livePlacements(screen == BrandSuite::tournament);
}
