#include "core/game/game_state_manager.h"

#include "core/services/log.h"
#include "platform/dispatch/dispatch_timer.h"

namespace {
std::shared_ptr<GameStateManager>& currentManager() {
    static std::shared_ptr<GameStateManager> manager;
    return manager;
}
}  // namespace

std::shared_ptr<GameStateManager> GameStateManager::create() { return create(Options{}); }

std::shared_ptr<GameStateManager> GameStateManager::create(Options options) {
    auto manager = std::make_shared<GameStateManager>(Key{}, std::move(options));
    manager->initialise();
    return manager;
}

GameStateManager::GameStateManager(Key, Options options) : options_(std::move(options)) {
    if (!options_.socketFactory) options_.socketFactory = game_link::webSocketFactory();
    if (!options_.snapshotFetcher) options_.snapshotFetcher = game_link::httpSnapshotFetcher();
}

void GameStateManager::initialise() {
    Log::write(Log::game, " GameStateManager: Initializing...", Log::Level::default_);
    // The hand-phase reactions, the break-highlights tick and the search for
    // intro and outro media join here with the show segments.
}

GameStateManager::~GameStateManager() {
    cancelPendingReconnect();
    if (actionOnNilTimer_) actionOnNilTimer_.reset();
    if (idleWatchdogTimer_) idleWatchdogTimer_->cancel();
    if (webSocket_) webSocket_->close(1001);
}

std::shared_ptr<GameStateManager> GameStateManager::current() { return currentManager(); }

void GameStateManager::setCurrent(std::shared_ptr<GameStateManager> manager) { currentManager() = std::move(manager); }

bool GameStateManager::isBroadcastScreenActive() const {
    return showStartingSoon.get() || showEndingSoon.get() || isPlayingIntro.get() || isPlayingOutro.get() ||
           introAudioStillPlaying.get();
}
