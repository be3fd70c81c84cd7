#pragma once
// The overlay's front object on the render path: on its state timer (about
// every 1/30 s, main thread) it takes the game-state snapshot to draw, builds
// the render state, completes the fields it owns, and pushes the result into
// the render-state buffer that the renderer's frame tick reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/model/render_state_buffer.h"
#include "overlay/viewbased/game_state_snapshot.h"

class MetalOverlayRenderer {
public:
    // Gives the snapshot to draw now, or none while there is no game state.
    using OverlayStateHold = std::function<std::optional<GameStateSnapshot>()>;
    // Completes the configuration-owned fields of a built state.
    using ConfigurationFields = std::function<void(RenderState&)>;

    explicit MetalOverlayRenderer(OverlayStateHold hold, ConfigurationFields configure = {},
                                  std::unique_ptr<RenderStateBuffer> buffer = nullptr);
    ~MetalOverlayRenderer();

    RenderStateBuffer& buffer() { return *buffer_; }

    // One tick of the state timer; main thread.
    void pushState();
    // Starts or stops the 1/30 s state timer on the main queue.
    void start();
    void stop();

    static constexpr double stateIntervalSeconds = 1.0 / 30.0;

private:
    void scheduleNextTick();

    OverlayStateHold hold_;
    ConfigurationFields configure_;
    std::unique_ptr<RenderStateBuffer> buffer_;
    std::set<std::int64_t> actedThisHand_;
    std::shared_ptr<bool> timerAlive_;
};
