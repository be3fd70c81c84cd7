#include "app/application.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "app/game_follow/hand_log.h"
#include "app/program/program_output.h"
#include "app/window/content_view_start.h"
#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "core/services/project_paths.h"
#include "platform/dispatch/dispatch_queue.h"

namespace app {
namespace {

void logStartup(const std::string& line, Log::Level level = Log::Level::default_) {
    Log::write(Log::startup, line, level);
}

// The game link follows the engine's port unless its own setting names one.
game_link::Settings gameLinkSettings(std::uint16_t enginePort) {
    game_link::Settings settings = game_link::settings();
    if (!std::getenv("FC_BACKEND_WS_PORT")) settings.port = enginePort;
    return settings;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

Application::Application(Options options)
    : options_(std::move(options)), program_(std::make_unique<ProgramOutput>()) {}

Application::~Application() { stop(); }

void Application::start() {
    logStartup("📁 ProjectPaths.root resolved: " + core::ProjectPaths::root().string());
    // Before anything (the game link's keyframe requests included) makes the compositor.
    if (!ProgramOutput::installEnvironment())
        logStartup("⚠️ The program compositor existed before start-up; its environment is the standard one",
                   Log::Level::warning);
    launcher_ = core::backend::BackendLauncher::create(options_.backend);
    // Starting and the health wait block for seconds: never on the main thread.
    engineStart_ = std::thread([this] { bringUpEngine(); });
}

void Application::bringUpEngine() {
    const std::string port = std::to_string(options_.backend.port);
    logStartup("Data root: " + core::ProjectPaths::dataRoot().string());
    logStartup("Starting the backend engine on port " + port);
    // Without an engine the program still goes out; the operator is told why.
    const auto carryOnWithoutEngine = [this](const std::string& what) {
        if (stopping_) return;
        logStartup("❌ " + what + " (" + launcher_->backendStatus.get().text() +
                       "). Feltcast keeps running without a game feed; quit with Ctrl-C.",
                   Log::Level::error);
        startProgramOnMain();
    };
    if (!launcher_->start()) {
        carryOnWithoutEngine("The backend engine could not be started");
        return;
    }
    logStartup("Backend engine launched; waiting for its health at http://127.0.0.1:" + port + "/health");
    if (!launcher_->waitForHealth()) {
        carryOnWithoutEngine("The backend engine's health was never seen");
        return;
    }
    logStartup("Backend engine healthy; connecting the game feed");
    platform::dispatch::DispatchQueue::main().async([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired() || stopping_) return;
        followGame();
        startProgram();
    });
}

void Application::startProgramOnMain() {
    platform::dispatch::DispatchQueue::main().async([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired() && !stopping_) startProgram();
    });
}

void Application::followGame() {
    GameStateManager::Options options;
    options.settings = gameLinkSettings(options_.backend.port);
    options.snapshotFetcher = game_link::httpSnapshotFetcher(options_.backend.port);
    gameState_ = GameStateManager::create(std::move(options));
    GameStateManager::setCurrent(gameState_);
    handLog_ = std::make_unique<HandLog>(gameState_);
    ContentViewStart::connectGameState();
    logStartup("Game feed connecting to " + game_link::urlText(gameLinkSettings(options_.backend.port)) +
               "; hands are followed in this log");
}

void Application::startProgram() { program_->start(gameState_); }

void Application::beginQuit() {
    stopping_ = true;
    if (launcher_) launcher_->beginQuit();
}

void Application::stop() {
    if (stopped_) return;
    stopped_ = true;
    stopping_ = true;
    alive_.reset();
    program_->stop();
    handLog_.reset();
    if (gameState_) {
        gameState_->suspendForSleep();
        logStartup("Quitting: game link closed");
    }
    if (launcher_) {
        const pid_t pid = launcher_->enginePid();
        logStartup("Quitting: stopping the backend engine" + (pid ? " (PID " + std::to_string(pid) + ")" : std::string()));
        launcher_->stop();
        launcher_->waitUntilStopped();
        // The start thread returns at once now that the launcher is stopping.
        if (engineStart_.joinable()) engineStart_.join();
        if (pid && !processGone(pid))
            logStartup("⚠️ Backend engine PID " + std::to_string(pid) + " still running after the stop",
                       Log::Level::warning);
        else
            logStartup("Backend engine stopped; no engine left running");
    }
    if (engineStart_.joinable()) engineStart_.join();
}

}  // namespace app
