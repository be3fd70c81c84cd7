#include "core/game/game_link.h"

#include "core/game/json_document.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/http/http_client.h"
#include "platform/websocket/websocket_client.h"

namespace game_link {
namespace {

class WebSocketGameLink final : public GameLinkSocket {
public:
    WebSocketGameLink(const Settings& settings, GameLinkEvents events)
        : client_(platform::websocket::Endpoint{"127.0.0.1", settings.port, settings.path}, options(),
                  handlers(std::move(events)), platform::dispatch::DispatchQueue::main()) {
        client_.start();
    }

    void sendText(std::string text, std::function<void(std::optional<std::string>)> done) override {
        client_.sendText(std::move(text), [done = std::move(done)](std::optional<platform::websocket::Error> error) {
            if (!done) return;
            if (error) {
                done(error->message);
            } else {
                done(std::nullopt);
            }
        });
    }

    void close(std::uint16_t code) override { client_.close(code); }

private:
    static platform::websocket::Options options() {
        platform::websocket::Options o;
        o.openTimeout = std::chrono::seconds(60);
        return o;
    }
    static platform::websocket::Handlers handlers(GameLinkEvents events) {
        platform::websocket::Handlers h;
        h.onMessage = [onFrame = events.onFrame](platform::websocket::Message message) {
            if (onFrame) onFrame(GameLinkFrame{message.binary, std::move(message.data)});
        };
        h.onFailure = [onFailure = events.onFailure](platform::websocket::Error error) {
            if (!onFailure) return;
            onFailure(GameLinkFailure{error.kind == platform::websocket::ErrorKind::connectionRefused, error.message});
        };
        return h;
    }

    platform::websocket::Client client_;
};

}  // namespace

GameLinkSocketFactory webSocketFactory() {
    return [](const Settings& settings, GameLinkEvents events) -> std::unique_ptr<GameLinkSocket> {
        return std::make_unique<WebSocketGameLink>(settings, std::move(events));
    };
}

SnapshotFetcher httpSnapshotFetcher(std::uint16_t port) {
    return [port](std::function<void(SnapshotFetchResult)> done) {
        platform::dispatch::DispatchQueue::global().async([port, done = std::move(done)] {
            platform::http::Request request;
            request.url = "http://127.0.0.1:" + std::to_string(port) + "/api/snapshot";
            request.idleTimeout = std::chrono::seconds(60);
            request.totalTimeout = std::chrono::seconds(60);
            request.maxBodyBytes = JsonLimits{}.maxBytes;
            auto response = platform::http::perform(request);
            SnapshotFetchResult result;
            if (response) {
                result.body = std::move(response->body);
            } else {
                result.error = response.error().message;
            }
            done(std::move(result));
        });
    };
}

}  // namespace game_link
