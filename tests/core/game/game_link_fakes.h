#pragma once
// A game link without sockets: the test plays the engine by hand, delivering
// frames and failures through the main queue as the real socket does.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game/game_state_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"

struct FakeLink {
    struct Socket {
        GameLinkEvents events;
        std::vector<std::string> sent;
        std::optional<std::uint16_t> closedWith;
    };
    std::vector<std::shared_ptr<Socket>> sockets;
    int fetches = 0;
    std::optional<std::string> fetchBody;
    std::optional<std::string> fetchError;

    std::shared_ptr<Socket> last() const { return sockets.empty() ? nullptr : sockets.back(); }

    GameStateManager::Options options(game_link::Settings settings = {}) {
        GameStateManager::Options o;
        o.settings = settings;
        o.socketFactory = [this](const game_link::Settings&, GameLinkEvents events) -> std::unique_ptr<GameLinkSocket> {
            auto state = std::make_shared<Socket>();
            state->events = std::move(events);
            sockets.push_back(state);
            return std::make_unique<Handle>(state);
        };
        o.snapshotFetcher = [this](std::function<void(SnapshotFetchResult)> done) {
            ++fetches;
            done(SnapshotFetchResult{fetchBody, fetchError});
        };
        return o;
    }

    // The engine sends a text frame on a socket (the current one by default).
    static void send(const std::shared_ptr<Socket>& socket, std::string text, bool binary = false) {
        auto events = socket->events;
        platform::dispatch::DispatchQueue::main().async(
            [events, frame = GameLinkFrame{binary, std::move(text)}] { events.onFrame(frame); });
        platform::dispatch::MainQueue::drain();
    }
    static void fail(const std::shared_ptr<Socket>& socket, bool refused, std::string text = "socket closed") {
        auto events = socket->events;
        platform::dispatch::DispatchQueue::main().async(
            [events, failure = GameLinkFailure{refused, std::move(text)}] { events.onFailure(failure); });
        platform::dispatch::MainQueue::drain();
    }

private:
    struct Handle final : GameLinkSocket {
        explicit Handle(std::shared_ptr<Socket> s) : state(std::move(s)) {}
        void sendText(std::string text, std::function<void(std::optional<std::string>)> done) override {
            state->sent.push_back(std::move(text));
            if (done) done(std::nullopt);
        }
        void close(std::uint16_t code) override { state->closedWith = code; }
        std::shared_ptr<Socket> state;
    };
};
