// The game link of the game state manager: connection, receive path,
// failures and reconnection with back-off, the watchdog that pings a silent
// link and replaces a half-open one, and the resynchronisation fetch.
#include <cmath>
#include <cstdio>

#include "cameras/phone/relay/camera_relay_tags.h"
#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/dispatch_timer.h"

namespace {
using platform::dispatch::DispatchQueue;
using namespace std::chrono_literals;

constexpr auto watchdogInterval = 15s;
constexpr auto silencePing = 30s;
constexpr auto silenceReplace = 45s;

void logGame(const std::string& text, Log::Level level = Log::Level::info) { Log::write(Log::game, text, level); }

bool validUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    while (i < bytes.size()) {
        unsigned char c = s[i];
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}
}  // namespace

bool GameStateManager::staleTag(std::int64_t tag) const {
    return options_.settings.fenceOn && tag != wsGeneration_;
}

void GameStateManager::cancelPendingReconnect() {
    if (pendingReconnect_) {
        pendingReconnect_->cancelled = true;
        pendingReconnect_.reset();
    }
}

void GameStateManager::connect() {
    cancelPendingReconnect();
    lastStateVersion = 0;
    const std::int64_t tag = ++wsGeneration_;
    if (webSocket_) {
        webSocket_->close(1001);
        webSocket_.reset();
    }
    if (wsReconnectAttempts == 0) logGame(" GameStateManager: Connecting to " + game_link::urlText(options_.settings));

    std::weak_ptr<GameStateManager> weak = weak_from_this();
    GameLinkEvents events;
    events.onFrame = [weak, tag](GameLinkFrame frame) {
        auto self = weak.lock();
        if (!self) return;
        self->markAlive(tag);
        self->routeFrame(std::move(frame));
    };
    events.onFailure = [weak, tag](GameLinkFailure failure) {
        auto self = weak.lock();
        if (!self) return;
        self->recordFailure(tag, failure);
        self->scheduleReconnect(tag, failure.connectionRefused);
    };
    webSocket_ = options_.socketFactory(options_.settings, std::move(events));
    lastMessageAt_ = platform::dispatch::now();
    startWatchdog();
    // The camera-relay link opens here once it is built; until then the relay
    // traffic comes over this link's fallback.
    Log::write(Log::game, " GameStateManager: camera-relay link not available yet", Log::Level::debug);
}

void GameStateManager::markAlive(std::int64_t tag) {
    if (staleTag(tag)) return;
    wsReconnectAttempts = 0;
    if (options_.settings.fenceOn) cancelPendingReconnect();
    lastMessageAt_ = platform::dispatch::now();
    idlePingSentAt_.reset();
    if (isConnected.get()) return;
    isConnected.set(true);
    std::weak_ptr<GameStateManager> weak = weak_from_this();
    DispatchQueue::main().async([] {
        Log::write(Log::game, " GameStateManager: starting-soon sync not available yet", Log::Level::debug);
    });
    DispatchQueue::main().async(
        [] { Log::write(Log::game, " GameStateManager: VPIP sync not available yet", Log::Level::debug); });
    DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->resyncSnapshot();
    });
}

void GameStateManager::routeFrame(GameLinkFrame frame) {
    if (!frame.binary) {
        handleBackendMessage(frame.data);
        return;
    }
    if (isCameraRelayFrame(frame.data)) {
        relayFallback(std::move(frame.data));
        return;
    }
    // Other binary data may be a message sent as bytes; anything not UTF-8 is dropped.
    if (!validUtf8(frame.data)) return;
    handleBackendMessage(frame.data);
}

void GameStateManager::relayFallback(std::string bytes) {
    if (cameraRelayIsConnected) return;
    ++cameraRelayBinaryCount;
    if (cameraRelayBinaryCount == 1 || cameraRelayBinaryCount % 300 == 0) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes.front())));
        logGame("☁️ GS bridge (fallback): relay binary #" + std::to_string(cameraRelayBinaryCount) + " tag=0x" + tag +
                " size=" + std::to_string(bytes.size()) + "b");
    }
    CameraRelayEvent event;
    event.kind = CameraRelayEvent::Kind::binary;
    event.bytes = std::move(bytes);
    cameraEventsSubject.send(event);
}

void GameStateManager::recordFailure(std::int64_t tag, const GameLinkFailure& failure) {
    if (staleTag(tag)) return;
    if (isConnected.get()) {
        logGame(" GameStateManager: WebSocket disconnected: " + failure.description);
        isConnected.set(false);
    } else if (!failure.connectionRefused) {
        logGame(" GameStateManager: WebSocket error: " + failure.description);
    }
}

void GameStateManager::scheduleReconnect(std::int64_t tag, bool connectionRefused) {
    if (staleTag(tag)) return;
    const std::int64_t n = wsReconnectAttempts;
    wsReconnectAttempts = n + 1;
    const double delay = std::min(8.0, std::pow(2.0, static_cast<double>(std::min<std::int64_t>(n, 3))));
    if (!(connectionRefused && n + 1 > 1)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", delay);
        logGame(std::string(" GameStateManager: Reconnecting in ") + text + "s (attempt " + std::to_string(n + 1) + ")");
    }
    cancelPendingReconnect();
    auto task = std::make_shared<DelayedTask>();
    pendingReconnect_ = task;
    std::weak_ptr<GameStateManager> weak = weak_from_this();
    DispatchQueue::main().asyncAfter(std::chrono::duration_cast<platform::dispatch::Duration>(
                                         std::chrono::duration<double>(delay)),
                                     [weak, task] {
                                         if (task->cancelled) return;
                                         auto self = weak.lock();
                                         if (!self) return;
                                         self->pendingReconnect_.reset();
                                         self->connect();
                                     });
}

void GameStateManager::startWatchdog() {
    if (idleWatchdogTimer_) idleWatchdogTimer_->cancel();
    std::weak_ptr<GameStateManager> weak = weak_from_this();
    idleWatchdogTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(DispatchQueue::main(), [weak] {
        if (auto self = weak.lock()) self->watchdogCheck();
    });
    idleWatchdogTimer_->schedule(watchdogInterval, watchdogInterval);
}

void GameStateManager::watchdogCheck() {
    if (!webSocket_) return;
    const auto silence = platform::dispatch::now() - lastMessageAt_;
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(silence).count();
    if (silence >= silenceReplace) {
        logGame(" GameStateManager: WS half-open (silent " + std::to_string(wholeSeconds) + "s) — forcing reconnect",
                Log::Level::warning);
        idlePingSentAt_.reset();
        wsReconnectAttempts = 0;
        connect();
        return;
    }
    if (silence >= silencePing && !idlePingSentAt_) {
        logGame(" GameStateManager: WS silent for " + std::to_string(wholeSeconds) + "s — sending ping");
        idlePingSentAt_ = platform::dispatch::now();
        webSocket_->sendText(R"({"type":"ping"})", [](std::optional<std::string> error) {
            if (error) logGame(" GameStateManager: Failed to send ping: " + *error, Log::Level::error);
        });
    }
}

void GameStateManager::sendPong() {
    if (!webSocket_) return;
    webSocket_->sendText(R"({"type":"pong"})", [](std::optional<std::string> error) {
        if (error) logGame(" GameStateManager: Failed to send pong: " + *error, Log::Level::error);
    });
}

void GameStateManager::resyncSnapshot() {
    std::weak_ptr<GameStateManager> weak = weak_from_this();
    options_.snapshotFetcher([weak](SnapshotFetchResult result) {
        if (result.error) {
            logGame(" GameStateManager: snapshot resync fetch failed: " + *result.error, Log::Level::warning);
            return;
        }
        if (!result.body || weak.expired()) return;
        if (!validUtf8(*result.body)) return;
        DispatchQueue::main().async([weak, body = std::move(*result.body)] {
            auto self = weak.lock();
            if (!self) return;
            logGame(" GameStateManager: snapshot resync applied (" + std::to_string(body.size()) + "b)");
            self->handleBackendMessage(body);
        });
    });
}

void GameStateManager::suspendForSleep() {
    cancelPendingReconnect();
    if (idleWatchdogTimer_) {
        idleWatchdogTimer_->cancel();
        idleWatchdogTimer_.reset();
    }
    idlePingSentAt_.reset();
    ++wsGeneration_;
    ++cameraRelayGeneration_;
    if (webSocket_) {
        webSocket_->close(1001);
        webSocket_.reset();
    }
    // The camera-relay link's own socket and reconnection close here once it is built.
}
