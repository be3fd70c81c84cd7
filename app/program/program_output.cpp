#include "app/program/program_output.h"

#include <string>

#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/compositor/overlay_view_model.h"
#include "video/compositor/video_compositor.h"

namespace app {
namespace {

void logStartup(const std::string& line, Log::Level level = Log::Level::default_) {
    Log::write(Log::startup, line, level);
}

}  // namespace

ProgramOutput::ProgramOutput() = default;
ProgramOutput::~ProgramOutput() = default;

bool ProgramOutput::installEnvironment() {
    return VideoCompositor::installSharedEnvironment(VideoCompositor::Environment::application());
}

void ProgramOutput::start(const std::shared_ptr<GameStateManager>& game) {
    if (started_) return;
    started_ = true;
    auto& compositor = VideoCompositor::shared();
    compositor.startCompositingHeadless();  // starts the encoder when creation did not
    OverlayViewModel::Options options;
    options.compositor = VideoCompositor::sharedPointer();
    viewModel_ = OverlayViewModel::make(std::move(options));
    if (game) game->delegate = viewModel_;
    const auto size = VideoCompositor::programResolution();
    std::string where = "not served (the encoder did not start; see the Video lines)";
    if (auto encoder = compositor.h264Encoder(); encoder && compositor.encoderStarted()) {
        const auto snapshot = encoder->snapshot();
        where = snapshot.listening ? "served on 127.0.0.1:" + std::to_string(snapshot.actualPort)
                                   : "waiting for a free port in " +
                                         video::ProgramServerSettings::fromEnvironment().rangeText();
    }
    logStartup("Program output started: overlay on black, " + std::to_string(size.width) + "x" +
               std::to_string(size.height) + " @ " + std::to_string(VideoCompositor::programFrameRate()) +
               " fps, MPEG-TS " + where);
}

void ProgramOutput::stop() {
    if (!started_) return;
    started_ = false;
    // The view model goes first: nothing may restart compositing behind the stop.
    viewModel_.reset();
    auto& compositor = VideoCompositor::shared();
    compositor.stopCompositingAndEncoder();
    // The encoder is torn down on the compositor's output queue, behind every
    // tick already queued there; waiting for that queue waits for its port to close.
    compositor.tcpQueue().sync([] {});
    logStartup("Quitting: program output stopped");
}

}  // namespace app
