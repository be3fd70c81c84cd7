#pragma once
// The program output of the running application: the shared compositor
// draws the broadcast overlay off-screen at the program size and rate,
// composites it over the program scene (black until cameras exist) once per
// frame period and feeds the program encoder, which serves MPEG-TS on the
// first free port of 127.0.0.1:8899...8909 and announces it in the port and
// capability files. The backend's keyframe and second-track requests reach
// the encoder through the compositor (the game state dispatcher calls it).
//
// The overlay view model runs beside it: when the backend's FFmpeg connects
// ("AutoStartCompositor") it goes live and puts the active scene on air, and
// it takes the backend's automatic scene cuts as the game's delegate.
//
// Main thread only. installEnvironment() runs before anything touches the
// compositor; start() once the backend is up (it reads the files only when
// they are newer than its own start); stop() after the main queue stopped.
#include <memory>

class GameStateManager;
class OverlayViewModel;

namespace app {

class ProgramOutput {
public:
    // Gives the shared compositor the application's environment (the FIFO
    // and the encoder are made with it). False when the compositor already
    // exists, which only a programming error causes.
    static bool installEnvironment();

    // Makes the compositor (starting the encoder and its server), starts
    // compositing without a camera and makes the view model (the game's
    // delegate when there is a game). Safe to call twice.
    void start(const std::shared_ptr<GameStateManager>& game);
    // Stops compositing, then the encoder, and waits until its port is closed.
    void stop();

    ProgramOutput();
    ~ProgramOutput();

private:
    bool started_ = false;
    std::shared_ptr<OverlayViewModel> viewModel_;
};

}  // namespace app
