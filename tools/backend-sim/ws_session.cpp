#include "tools/backend-sim/ws_session.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include "tools/backend-sim/faults.h"
#include "tools/backend-sim/show_hub.h"
#include "tools/backend-sim/sim_config.h"
#include "tools/backend-sim/sim_log.h"

namespace backend_sim {

namespace http = boost::beast::http;

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

constexpr std::size_t kMaxIncomingMessage = 64 * 1024;
constexpr std::size_t kMaxQueuedFrames = 512;  // a reader this far behind is dropped
constexpr double kHeartbeatSeconds = 10.0;     // script seconds, so tests see them sooner

class WsSession : public std::enable_shared_from_this<WsSession>, public ShowListener {
public:
    WsSession(net::ip::tcp::socket socket, SocketRole role, SessionContext context)
        : ws_(std::move(socket)), heartbeat_(ws_.get_executor()), role_(role), context_(context) {
        ++context_.openSockets;
    }
    ~WsSession() override { --context_.openSockets; }

    void start(http::request<http::string_body> upgrade) {
        silent_ = role_ == SocketRole::Game && context_.faults.active(Fault::WsSilent);
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.keep_alive_pings = !silent_;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "feltcast-backend-sim"); }));
        ws_.read_message_max(kMaxIncomingMessage);
        ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) { self->onAccept(ec); });
    }

    void onSnapshot(std::shared_ptr<const std::string> snapshot) override {
        net::post(ws_.get_executor(), [self = shared_from_this(), snapshot] { self->deliverSnapshot(snapshot); });
    }

    void onMessage(std::shared_ptr<const std::string> message) override {
        net::post(ws_.get_executor(), [self = shared_from_this(), message] { self->enqueue({*message, false}); });
    }

private:
    const char* name() const { return role_ == SocketRole::Game ? "game socket" : "camera-relay socket"; }

    void onAccept(beast::error_code ec) {
        if (ec) {
            logLine(std::string(name()) + " handshake failed: " + ec.message());
            return;
        }
        logLine(std::string(name()) + " opened" + (silent_ ? " (silent: ws_silent fault)" : ""));
        if (!silent_) {
            if (role_ == SocketRole::Game) {
                context_.hub.subscribe(weak_from_this());
                if (auto latest = context_.hub.latestSnapshot()) enqueue({*latest, false});
                for (auto& message : context_.hub.greeting()) enqueue({std::move(message), false});
            }
            scheduleHeartbeat();
        }
        read();
    }

    void read() {
        ws_.async_read(readBuffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec) {
            finish(ec);
            return;
        }
        if (!silent_ && ws_.got_text()) {
            const std::string text = beast::buffers_to_string(readBuffer_.data());
            if (text.find("\"type\":\"ping\"") != std::string::npos) enqueue({R"({"type":"pong"})", false});
        }
        readBuffer_.consume(readBuffer_.size());
        read();
    }

    void deliverSnapshot(const std::shared_ptr<const std::string>& snapshot) {
        if (finished_ || closeAfterFlush_) return;
        enqueue({*snapshot, false});
        if (++snapshotsSinceFault_ < kSnapshotsBetweenFaults) return;
        snapshotsSinceFault_ = 0;
        const FaultSet active = context_.faults.activeSet();
        const auto older = context_.hub.olderSnapshot();
        for (auto& frame : faultFrames(active, *snapshot, older.get(), context_.config.oversizeBytes))
            enqueue(std::move(frame));
        if (active.test(static_cast<std::size_t>(Fault::WsClose))) {
            logLine("closing the game socket (ws_close fault)");
            closeAfterFlush_ = true;
            if (!writing_) closeNow();
        }
    }

    void enqueue(Frame frame) {
        if (finished_ || closeAfterFlush_) return;
        if (queue_.size() >= kMaxQueuedFrames) {
            logLine(std::string(name()) + ": client is not reading; dropping it");
            closeAfterFlush_ = true;
            dropQueued();
            if (!writing_) closeNow();
            return;
        }
        queue_.push_back(std::move(frame));
        if (!writing_) writeNext();
    }

    void writeNext() {
        if (queue_.empty()) {
            if (closeAfterFlush_) closeNow();
            return;
        }
        writing_ = true;
        ws_.binary(queue_.front().binary);
        ws_.async_write(net::buffer(queue_.front().bytes),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
    }

    void onWrite(beast::error_code ec) {
        writing_ = false;
        if (ec) {
            finish(ec);
            return;
        }
        if (!queue_.empty()) queue_.pop_front();
        writeNext();
    }

    void closeNow() {
        if (finished_ || closing_) return;
        closing_ = true;
        heartbeat_.cancel();
        ws_.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {});
    }

    // Drops every queued frame except the one being written, whose bytes the
    // pending write still uses.
    void dropQueued() {
        if (queue_.empty()) return;
        queue_.erase(writing_ ? queue_.begin() + 1 : queue_.begin(), queue_.end());
    }

    void scheduleHeartbeat() {
        const double seconds = std::max(0.05, kHeartbeatSeconds / context_.config.speed);
        heartbeat_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
        heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->finished_) return;
            self->enqueue({R"({"type":"heartbeat"})", false});
            self->scheduleHeartbeat();
        });
    }

    void finish(beast::error_code ec) {
        if (finished_) return;
        finished_ = true;
        heartbeat_.cancel();
        dropQueued();
        if (ec != websocket::error::closed && ec != net::error::operation_aborted)
            logLine(std::string(name()) + " ended: " + ec.message());
        else
            logLine(std::string(name()) + " closed");
    }

    websocket::stream<beast::tcp_stream> ws_;
    net::steady_timer heartbeat_;
    beast::flat_buffer readBuffer_;
    std::deque<Frame> queue_;
    SocketRole role_;
    SessionContext context_;
    bool silent_ = false;
    bool writing_ = false;
    bool closeAfterFlush_ = false;
    bool closing_ = false;
    bool finished_ = false;
    int snapshotsSinceFault_ = 0;
};

}  // namespace

std::optional<SocketRole> socketRoleFor(std::string_view target) {
    target = target.substr(0, target.find('?'));
    if (target == "/ws/game-state" || target == "/ws") return SocketRole::Game;
    if (target == "/ws/camera-relay") return SocketRole::CameraRelay;
    return std::nullopt;
}

void startWebSocketSession(net::ip::tcp::socket socket, http::request<http::string_body> upgrade, SocketRole role,
                           SessionContext context) {
    std::make_shared<WsSession>(std::move(socket), role, context)->start(std::move(upgrade));
}

}  // namespace backend_sim
