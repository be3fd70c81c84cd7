#include "platform/websocket/websocket_client.h"

#include <deque>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace platform::websocket {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = net::ip::tcp;

namespace {

// The layer's one I/O thread, made on first use and stopped at process exit.
class Runtime {
public:
    static Runtime& shared() {
        static Runtime runtime;
        return runtime;
    }
    net::io_context& context() { return context_; }

private:
    Runtime() : guard_(net::make_work_guard(context_)), thread_([this] { context_.run(); }) {}
    ~Runtime() {
        guard_.reset();
        context_.stop();
        if (thread_.joinable()) thread_.join();
    }
    net::io_context context_;
    net::executor_work_guard<net::io_context::executor_type> guard_;
    std::thread thread_;
};

Error errorFrom(const beast::error_code& ec, bool opened) {
    if (ec == net::error::connection_refused) return {ErrorKind::connectionRefused, "Connection refused"};
    if (ec == beast::error::timeout) return {ErrorKind::timedOut, opened ? "timed out" : "connect timed out"};
    if (ec == net::error::operation_aborted) {
        return {opened ? ErrorKind::closed : ErrorKind::cancelled, opened ? "socket closed" : "cancelled"};
    }
    if (ec == ws::error::closed) return {ErrorKind::closed, "socket closed"};
    if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow) {
        return {ErrorKind::tooLarge, "message too large"};
    }
    if (ec == ws::error::bad_frame_payload || ec.category() == ws::make_error_code(ws::error::closed).category()) {
        return {ErrorKind::protocol, ec.message()};
    }
    if (ec == net::error::eof || ec == net::error::connection_reset) return {ErrorKind::closed, ec.message()};
    return {ErrorKind::other, ec.message()};
}

}  // namespace

const char* describe(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::connectionRefused: return "connection refused";
        case ErrorKind::timedOut: return "timed out";
        case ErrorKind::closed: return "closed";
        case ErrorKind::cancelled: return "cancelled";
        case ErrorKind::tooLarge: return "message too large";
        case ErrorKind::protocol: return "protocol error";
        case ErrorKind::other: return "error";
    }
    return "error";
}

class Client::Impl : public std::enable_shared_from_this<Impl> {
public:
    Impl(Endpoint endpoint, Options options, Handlers handlers, dispatch::DispatchQueue delivery)
        : endpoint_(std::move(endpoint)),
          options_(options),
          handlers_(std::move(handlers)),
          delivery_(std::move(delivery)),
          strand_(net::make_strand(Runtime::shared().context())),
          resolver_(strand_),
          stream_(strand_) {}

    void start() {
        net::post(strand_, [self = shared_from_this()] { self->resolve(); });
    }

    void send(std::string data, bool binary, std::function<void(std::optional<Error>)> done) {
        net::post(strand_, [self = shared_from_this(), data = std::move(data), binary, done = std::move(done)]() mutable {
            self->outgoing_.push_back(Outgoing{false, binary, std::move(data), 0, std::move(done)});
            self->pump();
        });
    }

    void close(std::uint16_t code) {
        net::post(strand_, [self = shared_from_this(), code] {
            if (self->closeRequested_ || self->finished_) return;
            self->closeRequested_ = true;
            if (!self->open_) {
                // Still connecting: abandon the attempt.
                beast::error_code ignored;
                self->resolver_.cancel();
                beast::get_lowest_layer(self->stream_).cancel();
                return;
            }
            self->outgoing_.push_back(Outgoing{true, false, {}, code, {}});
            self->pump();
        });
    }

private:
    struct Outgoing {
        bool isClose = false;
        bool binary = false;
        std::string data;
        std::uint16_t code = 0;
        std::function<void(std::optional<Error>)> done;
    };

    void resolve() {
        if (closeRequested_) return fail(net::error::operation_aborted);
        beast::error_code ec;
        auto address = net::ip::make_address(endpoint_.host, ec);
        beast::get_lowest_layer(stream_).expires_after(options_.openTimeout);
        if (!ec) {
            connectTo(tcp::endpoint(address, endpoint_.port));
            return;
        }
        resolver_.async_resolve(endpoint_.host, std::to_string(endpoint_.port),
                                [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                                    if (ec) return self->fail(ec);
                                    beast::get_lowest_layer(self->stream_)
                                        .async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
                                            self->connected(ec);
                                        });
                                });
    }

    void connectTo(const tcp::endpoint& target) {
        beast::get_lowest_layer(stream_).async_connect(
            target, [self = shared_from_this()](beast::error_code ec) { self->connected(ec); });
    }

    void connected(beast::error_code ec) {
        if (ec) return fail(ec);
        if (closeRequested_) return fail(net::error::operation_aborted);
        stream_.read_message_max(options_.maxMessageBytes);
        stream_.async_handshake(endpoint_.host + ":" + std::to_string(endpoint_.port), endpoint_.path,
                                [self = shared_from_this()](beast::error_code ec) { self->handshaken(ec); });
    }

    void handshaken(beast::error_code ec) {
        if (ec) return fail(ec);
        // From here on the socket's own timer governs only the closing handshake;
        // silence on an open link is the owner's business (its watchdog).
        beast::get_lowest_layer(stream_).expires_never();
        ws::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = options_.closeTimeout;
        timeouts.idle_timeout = ws::stream_base::none();
        timeouts.keep_alive_pings = false;
        stream_.set_option(timeouts);
        open_ = true;
        deliver([handlers = handlers_] {
            if (handlers.onOpen) handlers.onOpen();
        });
        if (closeRequested_) {
            outgoing_.push_front(Outgoing{true, false, {}, 1000, {}});
        }
        read();
        pump();
    }

    void read() {
        stream_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail(ec);
            Message message;
            message.binary = self->stream_.got_binary();
            message.data = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->deliver([handlers = self->handlers_, message = std::move(message)]() mutable {
                if (handlers.onMessage) handlers.onMessage(std::move(message));
            });
            self->read();
        });
    }

    void pump() {
        if (writing_ || !open_ || outgoing_.empty() || finished_) return;
        writing_ = true;
        Outgoing& next = outgoing_.front();
        auto onDone = [self = shared_from_this()](beast::error_code ec, std::size_t = 0) {
            Outgoing item = std::move(self->outgoing_.front());
            self->outgoing_.pop_front();
            self->writing_ = false;
            if (item.done) {
                std::optional<Error> error;
                if (ec) error = errorFrom(ec, true);
                self->deliver([done = std::move(item.done), error] { done(error); });
            }
            if (item.isClose) {
                if (ec) self->fail(ec);
                return;  // the pending read ends with `closed`
            }
            self->pump();
        };
        if (next.isClose) {
            stream_.async_close(ws::close_reason(next.code), [onDone](beast::error_code ec) mutable { onDone(ec); });
        } else {
            stream_.binary(next.binary);
            stream_.async_write(net::buffer(next.data), onDone);
        }
    }

    void fail(beast::error_code ec) {
        if (finished_) return;
        finished_ = true;
        Error error = errorFrom(ec, open_);
        if (closeRequested_ && !open_) error = {ErrorKind::cancelled, "cancelled"};
        // Sends still queued will never go out.
        for (auto& item : outgoing_) {
            if (item.done && !(writing_ && &item == &outgoing_.front())) {
                deliver([done = std::move(item.done), error] { done(error); });
            }
        }
        if (!writing_) outgoing_.clear();
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
        deliver([handlers = handlers_, error] {
            if (handlers.onFailure) handlers.onFailure(error);
        });
    }

    void deliver(std::function<void()> work) { delivery_.async(std::move(work)); }

    Endpoint endpoint_;
    Options options_;
    Handlers handlers_;
    dispatch::DispatchQueue delivery_;
    net::strand<net::io_context::executor_type> strand_;
    tcp::resolver resolver_;
    ws::stream<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
    std::deque<Outgoing> outgoing_;
    bool writing_ = false;
    bool open_ = false;
    bool closeRequested_ = false;
    bool finished_ = false;
};

Client::Client(Endpoint endpoint, Options options, Handlers handlers, dispatch::DispatchQueue delivery)
    : impl_(std::make_shared<Impl>(std::move(endpoint), options, std::move(handlers), std::move(delivery))) {}

Client::~Client() { impl_->close(1001); }

void Client::start() { impl_->start(); }

void Client::sendText(std::string text, std::function<void(std::optional<Error>)> done) {
    impl_->send(std::move(text), false, std::move(done));
}

void Client::sendBinary(std::string bytes, std::function<void(std::optional<Error>)> done) {
    impl_->send(std::move(bytes), true, std::move(done));
}

void Client::close(std::uint16_t code) { impl_->close(code); }

}  // namespace platform::websocket
