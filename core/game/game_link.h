#pragma once
// The game link's transport, as the game state manager uses it: one socket
// to the engine's game WebSocket whose events reach the main queue in the
// order they happened, and the HTTP fetch of the engine's current snapshot.
// Both are replaceable so the link's logic runs against fakes in tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/game/game_link_settings.h"

struct GameLinkFrame {
    bool binary = false;
    std::string data;
};

struct GameLinkFailure {
    bool connectionRefused = false;
    std::string description;
};

// Delivered on the main queue; after onFailure nothing more comes.
struct GameLinkEvents {
    std::function<void(GameLinkFrame)> onFrame;
    std::function<void(GameLinkFailure)> onFailure;
};

class GameLinkSocket {
public:
    virtual ~GameLinkSocket() = default;
    // `done` (optional) runs on the main queue with the error's text, or none.
    virtual void sendText(std::string text, std::function<void(std::optional<std::string>)> done) = 0;
    virtual void close(std::uint16_t code) = 0;
};

// Makes and starts a socket for the settings' port and path.
using GameLinkSocketFactory = std::function<std::unique_ptr<GameLinkSocket>(const game_link::Settings&, GameLinkEvents)>;

struct SnapshotFetchResult {
    std::optional<std::string> body;   // a body arrived
    std::optional<std::string> error;  // the request failed
};
// Starts GET /api/snapshot; `done` may run on any thread.
using SnapshotFetcher = std::function<void(std::function<void(SnapshotFetchResult)> done)>;

namespace game_link {
// WebSocket sockets (platform/websocket) with a 60 s opening time-out.
GameLinkSocketFactory webSocketFactory();
// libcurl on a background queue, 127.0.0.1 port 3000 (another port only for
// an engine the application runs on another port), 60 s time-out.
SnapshotFetcher httpSnapshotFetcher(std::uint16_t port = defaultPort);
}  // namespace game_link
