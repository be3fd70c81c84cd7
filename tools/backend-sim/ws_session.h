#pragma once
// One WebSocket client of the engine: the game link (snapshots, typed
// messages, heartbeats, pongs, injected faults) or the camera-relay link
// (heartbeats and pongs only; no phone cameras are simulated).
#include <atomic>
#include <optional>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace backend_sim {

class FaultSwitch;
class ShowHub;
struct SimConfig;

enum class SocketRole { Game, CameraRelay };

// "/ws/game-state" and the legacy "/ws" are the game link; "/ws/camera-relay"
// is the camera-relay link; anything else is no socket.
std::optional<SocketRole> socketRoleFor(std::string_view target);

struct SessionContext {
    const SimConfig& config;
    ShowHub& hub;
    FaultSwitch& faults;
    std::atomic<int>& openSockets;
};

// Takes over the connection, answers the upgrade and runs until either side
// closes.
void startWebSocketSession(boost::asio::ip::tcp::socket socket,
                           boost::beast::http::request<boost::beast::http::string_body> upgrade,
                           SocketRole role, SessionContext context);

}  // namespace backend_sim
