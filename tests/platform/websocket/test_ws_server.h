#pragma once
// A tiny WebSocket server for tests, on 127.0.0.1 and a port the system
// picks. It accepts any number of connections, records what each receives,
// and sends, closes or stays silent when the test says so.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

class TestWsServer {
public:
    TestWsServer() : acceptor_(context_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
        thread_ = std::thread([this] { context_.run(); });
    }
    ~TestWsServer() {
        boost::asio::post(context_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            for (auto& c : connections_) c->ws.next_layer().close(ignored);
        });
        context_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    int accepted() const { return accepted_.load(); }
    std::string lastPath() {
        std::lock_guard lock(mutex_);
        return lastPath_;
    }
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Sends on the newest connection.
    void send(std::string text, bool binary = false) {
        boost::asio::post(context_, [this, text = std::move(text), binary] {
            if (connections_.empty()) return;
            auto c = connections_.back();
            c->ws.binary(binary);
            boost::system::error_code ec;
            c->ws.write(boost::asio::buffer(text), ec);
        });
    }
    // Closes the newest connection with a close frame.
    void close() {
        boost::asio::post(context_, [this] {
            if (connections_.empty()) return;
            boost::system::error_code ec;
            connections_.back()->ws.close(boost::beast::websocket::close_code::normal, ec);
        });
    }

private:
    struct Connection {
        explicit Connection(boost::asio::ip::tcp::socket s) : ws(std::move(s)) {}
        boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws;
        boost::beast::flat_buffer buffer;
    };

    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (ec) return;
            auto c = std::make_shared<Connection>(std::move(socket));
            c->ws.set_option(boost::beast::websocket::stream_base::decorator(
                [](boost::beast::websocket::response_type&) {}));
            boost::beast::http::request<boost::beast::http::empty_body> request;
            boost::beast::flat_buffer buffer;
            boost::system::error_code readError;
            boost::beast::http::read(c->ws.next_layer(), buffer, request, readError);
            if (!readError) {
                c->ws.accept(request, readError);
            }
            if (!readError) {
                {
                    std::lock_guard lock(mutex_);
                    lastPath_ = std::string(request.target());
                }
                connections_.push_back(c);
                ++accepted_;
                read(c);
            }
            accept();
        });
    }
    void read(const std::shared_ptr<Connection>& c) {
        c->ws.async_read(c->buffer, [this, c](boost::system::error_code ec, std::size_t) {
            if (ec) return;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(boost::beast::buffers_to_string(c->buffer.data()));
            }
            c->buffer.consume(c->buffer.size());
            read(c);
        });
    }

    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Connection>> connections_;  // io thread only
    std::atomic<int> accepted_{0};
    std::mutex mutex_;  // guards received_ and lastPath_
    std::vector<std::string> received_;
    std::string lastPath_;
    std::thread thread_;
};

// A port on which nothing listens (bound, then released).
inline std::uint16_t unusedPort() {
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}
