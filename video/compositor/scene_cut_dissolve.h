#pragma once
// The scene-cut dissolve: a hard cut between scenes becomes a 0.2 s blend
// from the last frame of the old scene into the new one, on the GPU, under
// the overlay. Armed from the main thread by the program scene switch; all
// its state lives on the compositor's output queue.
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/dispatch_queue.h"

namespace platform::surface {
class Surface;
}

namespace video {

using PixelBuffer = std::shared_ptr<platform::surface::Surface>;

class SceneCutDissolve : public std::enable_shared_from_this<SceneCutDissolve> {
public:
    static constexpr double kLengthSeconds = 0.2;

    using Clock = std::function<double()>;
    using Dissolver = std::function<PixelBuffer(const PixelBuffer& from, const PixelBuffer& to, float progress)>;

    struct Options {
        // The compositor's output queue (every field below is confined to it).
        platform::dispatch::DispatchQueue tcpQueue{"com.kbx.compositor.tcp"};
        // The camera frame the previous output tick composited (read on tcpQueue).
        std::function<PixelBuffer()> previousTickVideoBuffer;
        // Absolute seconds; the dispatch clock when empty.
        Clock clock;
        // The GPU dissolve; MetalCompositor::shared()'s when empty.
        Dissolver dissolver;
        // FCSceneDissolve of the user defaults (read once) when absent.
        std::optional<bool> enabled;
    };

    static std::shared_ptr<SceneCutDissolve> create(Options options);

    // User default FCSceneDissolve, default true, read once per process.
    static bool sceneDissolveEnabled();
    // The cubic ease-in-out of the dissolve's progress p.
    static float mix(double p);

    // Main thread: wipes the telestrator, then arms a dissolve on tcpQueue
    // unless one is running or no frame was composited yet.
    void noteSceneCut();
    // tcpQueue, once per tick: the frame to use.
    PixelBuffer applySceneDissolve(const PixelBuffer& frame);

    // tcpQueue: whether a dissolve is armed.
    bool running() const { return sceneDissolveFrom_ != nullptr; }
    double startedAt() const { return sceneDissolveStart_; }

private:
    explicit SceneCutDissolve(Options options);
    void arm();

    Options options_;
    bool enabled_;
    PixelBuffer sceneDissolveFrom_;
    double sceneDissolveStart_ = 0;
};

}  // namespace video
