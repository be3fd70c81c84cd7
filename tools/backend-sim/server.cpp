#include "tools/backend-sim/server.h"

#include <atomic>
#include <chrono>
#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "tools/backend-sim/http_routes.h"
#include "tools/backend-sim/sim_config.h"
#include "tools/backend-sim/sim_log.h"
#include "tools/backend-sim/thread_report.h"
#include "tools/backend-sim/ws_session.h"

namespace backend_sim {
namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;
constexpr auto kIdleRequestTimeout = std::chrono::seconds(30);

struct Shared {
    const SimConfig& config;
    ShowHub& hub;
    FaultSwitch& faults;
    HttpRoutes routes;
    std::atomic<int> openHttp{0};
    std::atomic<int> openSockets{0};
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) { ++shared_.openHttp; }
    ~HttpSession() { --shared_.openHttp; }

    void read(bool withTimeout = true) {
        parser_.emplace();
        parser_->body_limit(kMaxRequestBodyBytes);
        parser_->header_limit(kMaxRequestHeaderBytes);
        if (withTimeout) stream_.expires_after(kIdleRequestTimeout);
        else stream_.expires_never();
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

private:
    void onRead(beast::error_code ec) {
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            Response response(http::status::payload_too_large, 11);
            response.set(http::field::content_type, "application/json");
            response.body() = R"({"error":"request_too_large"})";
            respond(std::move(response), false);
            return;
        }
        if (ec) {  // end of stream, time-out or a malformed request: just close
            shutdown();
            return;
        }
        Request request = parser_->release();
        if (beast::websocket::is_upgrade(request)) {
            const std::string_view target(request.target().data(), request.target().size());
            if (auto role = socketRoleFor(target)) {
                stream_.expires_never();
                startWebSocketSession(stream_.release_socket(), std::move(request), *role,
                                      {shared_.config, shared_.hub, shared_.faults, shared_.openSockets});
                return;
            }
        }
        std::optional<Response> response = shared_.routes.handle(request);
        if (!response) {
            // Left unanswered on purpose: wait for the client to give up.
            read(false);
            return;
        }
        if (request.target() != "/health" || response->result() != http::status::ok)
            logLine(std::string(request.method_string()) + " " + std::string(request.target()) + " -> " +
                    std::to_string(response->result_int()));
        respond(std::move(*response), request.keep_alive());
    }

    void respond(Response response, bool keepAlive) {
        response.keep_alive(keepAlive);
        response.prepare_payload();
        auto message = std::make_shared<Response>(std::move(response));
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message, keepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !keepAlive) self->shutdown();
                              else self->read();
                          });
    }

    void shutdown() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Shared& shared_;
};

}  // namespace

struct Server::Impl {
    Impl(const SimConfig& config, ShowHub& hub, FaultSwitch& faults, ThreadReport& report)
        : shared{config, hub, faults, HttpRoutes(config, hub, faults)}, report(report) {}

    void accept() {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted) return;
            if (!ec) std::make_shared<HttpSession>(std::move(socket), shared)->read();
            report.update(slot, "serving " + std::to_string(shared.openHttp.load()) + " HTTP connection(s) and " +
                                    std::to_string(shared.openSockets.load()) + " WebSocket(s)");
            accept();
        });
    }

    net::io_context io{1};
    tcp::acceptor acceptor{io};
    Shared shared;
    ThreadReport& report;
    std::size_t slot = 0;
};

Server::Server(const SimConfig& config, ShowHub& hub, FaultSwitch& faults, ThreadReport& report)
    : impl_(std::make_unique<Impl>(config, hub, faults, report)) {}

Server::~Server() = default;

platform::Result<void, std::string> Server::listen(std::uint16_t port) {
    const tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    beast::error_code ec;
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return platform::Err("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message());
    return {};
}

void Server::run() {
    impl_->slot = impl_->report.enter("network", "waiting for connections");
    impl_->accept();
    impl_->io.run();
    impl_->report.leave(impl_->slot);
}

void Server::stop() {
    net::post(impl_->io, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->io.stop();
    });
}

}  // namespace backend_sim
