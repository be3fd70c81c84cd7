#pragma once
// The running application: brings the show's back end up in order and takes
// it down in the reverse order at quit.
//
// Start (main thread): resolve the project root, give the program compositor
// the application's environment, make the launcher, then on a worker thread
// of ours start the backend engine and wait for its health (both block); once
// it is healthy, back on the main thread, connect the game state manager,
// begin the hand-by-hand session log and start the program output (overlay
// drawing, compositing, encoder and its server). A failure on the way is
// logged and leaves the application running, so the operator can read why
// and quit; the program output starts even without an engine.
//
// Stop (main thread, after the main queue stopped): the program output, the
// game link, then the engine (politely, then firmly), waiting until it is gone.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/backend/backend_launcher.h"

class GameStateManager;

namespace app {

class HandLog;
class ProgramOutput;

class Application {
public:
    struct Options {
        core::backend::BackendLinkSettings backend = core::backend::BackendLinkSettings::standard();
    };

    explicit Application(Options options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void start();
    // A quit was asked for (any thread, at once): nothing is launched or
    // relaunched from now on. stop() follows on the main thread.
    void beginQuit();
    // Blocks until the engine has ended; safe to call twice.
    void stop();

    const core::backend::BackendLauncher& launcher() const { return *launcher_; }

private:
    void bringUpEngine();
    void followGame();
    void startProgram();
    void startProgramOnMain();  // from the engine's start thread

    Options options_;
    std::shared_ptr<core::backend::BackendLauncher> launcher_;
    std::shared_ptr<GameStateManager> gameState_;
    std::unique_ptr<HandLog> handLog_;
    std::unique_ptr<ProgramOutput> program_;
    std::thread engineStart_;
    std::atomic<bool> stopping_{false};
    bool stopped_ = false;
    // Work queued for the main thread holds this weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace app
