#include "video/codecs/program_server/program_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio.hpp>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace video {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// The process's I/O thread for the program listener and its connections.
class ProgramIO {
public:
    static ProgramIO& shared() {
        // Never destroyed: its detached thread runs until the process ends,
        // and destroying the context under it at exit would crash.
        static auto* io = new ProgramIO();
        return *io;
    }
    asio::io_context& context() { return context_; }

private:
    ProgramIO() : guard_(asio::make_work_guard(context_)), thread_([this] { context_.run(); }) {
        thread_.detach();  // lives for the process, like the listener it serves
    }
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    std::thread thread_;
};

class AsioConnection final : public ProgramConnection, public std::enable_shared_from_this<AsioConnection> {
public:
    explicit AsioConnection(tcp::socket socket) : socket_(std::move(socket)), strand_(socket_.get_executor()) {
        boost::system::error_code ec;
        const auto endpoint = socket_.remote_endpoint(ec);
        if (!ec) {
            address_ = endpoint.address();
            remote_ = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
        }
        socket_.set_option(tcp::no_delay(true), ec);
    }

    void start(platform::dispatch::DispatchQueue queue, StateHandler handler) override {
        {
            std::lock_guard lock(lock_);
            queue_.emplace(std::move(queue));
            handler_ = std::move(handler);
        }
        auto self = shared_from_this();
        asio::post(strand_, [self] {
            self->deliverState(State::ready, {});
            self->readLoop();
        });
    }

    void send(Bytes bytes, SendCompletion completion) override {
        auto self = shared_from_this();
        asio::post(strand_, [self, bytes = std::move(bytes), completion = std::move(completion)]() mutable {
            self->enqueue(std::move(bytes), std::move(completion));
        });
    }

    void cancel() override {
        auto self = shared_from_this();
        asio::post(strand_, [self] { self->finish(State::cancelled, std::make_error_code(std::errc::operation_canceled)); });
    }

    std::string remoteEndpoint() const override { return remote_; }

    bool isLoopbackPeer() const override {
        if (address_.is_v4()) return address_.to_v4().is_loopback();
        if (address_.is_v6()) {
            const auto v6 = address_.to_v6();
            if (v6.is_loopback()) return true;
            if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
        }
        return false;
    }

    std::size_t queuedBytes() const override {
        std::lock_guard lock(lock_);
        return queuedBytes_;
    }

private:
    struct Pending {
        Bytes bytes;
        SendCompletion completion;
    };

    void deliverState(State state, std::error_code ec) {
        std::optional<platform::dispatch::DispatchQueue> queue;
        StateHandler handler;
        {
            std::lock_guard lock(lock_);
            queue = queue_;
            handler = handler_;
        }
        if (queue && handler) queue->async([handler, state, ec] { handler(state, ec); });
    }

    void complete(SendCompletion completion, std::optional<std::error_code> error) {
        std::optional<platform::dispatch::DispatchQueue> queue;
        {
            std::lock_guard lock(lock_);
            queue = queue_;
        }
        if (!completion) return;
        if (queue) queue->async([completion = std::move(completion), error] { completion(error); });
        else completion(error);
    }

    // On the strand from here on.
    void enqueue(Bytes bytes, SendCompletion completion) {
        if (finished_) {
            complete(std::move(completion), std::make_error_code(std::errc::not_connected));
            return;
        }
        if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
        bool overflow = false;
        {
            std::lock_guard lock(lock_);
            overflow = queuedBytes_ + bytes->size() > kMaxQueuedBytes;
            if (!overflow) queuedBytes_ += bytes->size();
        }
        if (overflow) {
            // A client that stopped reading: fail it rather than hold more.
            complete(std::move(completion), std::make_error_code(std::errc::no_buffer_space));
            finish(State::failed, std::make_error_code(std::errc::no_buffer_space));
            return;
        }
        pending_.push_back({std::move(bytes), std::move(completion)});
        if (!writing_) writeNext();
    }

    void writeNext() {
        if (pending_.empty() || finished_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        auto self = shared_from_this();
        const Bytes& bytes = pending_.front().bytes;
        asio::async_write(socket_, asio::buffer(bytes->data(), bytes->size()),
                          asio::bind_executor(strand_, [self](boost::system::error_code ec, std::size_t) {
                              self->written(ec);
                          }));
    }

    void written(boost::system::error_code ec) {
        if (pending_.empty()) return;
        Pending done = std::move(pending_.front());
        pending_.pop_front();
        {
            std::lock_guard lock(lock_);
            queuedBytes_ -= done.bytes->size();
        }
        if (ec) {
            complete(std::move(done.completion), std::error_code(ec.value(), std::system_category()));
            finish(finished_ ? State::cancelled : State::failed, std::error_code(ec.value(), std::system_category()));
            return;
        }
        complete(std::move(done.completion), std::nullopt);
        writeNext();
    }

    void readLoop() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(readBuffer_),
                                asio::bind_executor(strand_, [self](boost::system::error_code ec, std::size_t) {
                                    if (ec) {
                                        if (!self->finished_)
                                            self->finish(State::failed,
                                                         std::error_code(ec.value(), std::system_category()));
                                        return;
                                    }
                                    self->readLoop();  // the client sends nothing we use
                                }));
    }

    void finish(State state, std::error_code ec) {
        if (finished_) return;
        finished_ = true;
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        // Sends that never went out complete with the error.
        while (!pending_.empty()) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            {
                std::lock_guard lock(lock_);
                queuedBytes_ -= p.bytes->size();
            }
            complete(std::move(p.completion), std::make_error_code(std::errc::operation_canceled));
        }
        deliverState(state, ec);
    }

    tcp::socket socket_;
    asio::strand<tcp::socket::executor_type> strand_;
    asio::ip::address address_;
    std::string remote_ = "unknown";
    std::array<std::uint8_t, 4096> readBuffer_{};
    // On the strand only.
    std::deque<Pending> pending_;
    bool writing_ = false;
    bool finished_ = false;

    mutable std::mutex lock_;  // guards the fields below
    std::optional<platform::dispatch::DispatchQueue> queue_;
    StateHandler handler_;
    std::size_t queuedBytes_ = 0;
};

class AsioListener final : public ProgramListener, public std::enable_shared_from_this<AsioListener> {
public:
    AsioListener(tcp::acceptor acceptor, std::uint16_t port)
        : acceptor_(std::move(acceptor)), strand_(acceptor_.get_executor()), port_(port) {}

    void start(platform::dispatch::DispatchQueue queue, StateHandler stateHandler,
               ConnectionHandler connectionHandler) override {
        queue_.emplace(std::move(queue));
        stateHandler_ = std::move(stateHandler);
        connectionHandler_ = std::move(connectionHandler);
        auto self = shared_from_this();
        asio::post(strand_, [self] {
            self->deliver(State::ready, {});
            self->acceptLoop();
        });
    }

    void cancel() override {
        auto self = shared_from_this();
        auto closed = std::make_shared<std::promise<void>>();
        auto done = closed->get_future();
        asio::post(strand_, [self, closed] {
            if (!self->cancelled_) {
                self->cancelled_ = true;
                boost::system::error_code ignored;
                self->acceptor_.close(ignored);
                self->deliver(State::cancelled, {});
            }
            closed->set_value();
        });
        // The port is closed when cancel returns, so the next start can bind
        // it again at once. (On the I/O thread itself, waiting would block it.)
        if (!ProgramIO::shared().context().get_executor().running_in_this_thread()) done.wait();
    }

    std::uint16_t port() const override { return port_; }

private:
    void deliver(State state, std::error_code ec) {
        auto handler = stateHandler_;
        if (queue_ && handler) queue_->async([handler, state, ec] { handler(state, ec); });
    }

    void acceptLoop() {
        auto self = shared_from_this();
        acceptor_.async_accept(asio::bind_executor(strand_, [self](boost::system::error_code ec, tcp::socket socket) {
            if (self->cancelled_) return;
            if (ec) {
                if (ec == asio::error::operation_aborted) return;
                if (ec == asio::error::connection_aborted || ec == asio::error::try_again) {
                    self->acceptLoop();
                    return;
                }
                self->cancelled_ = true;
                self->deliver(State::failed, std::error_code(ec.value(), std::system_category()));
                return;
            }
            auto connection = std::make_shared<AsioConnection>(std::move(socket));
            auto handler = self->connectionHandler_;
            if (self->queue_ && handler) self->queue_->async([handler, connection] { handler(connection); });
            self->acceptLoop();
        }));
    }

    tcp::acceptor acceptor_;
    asio::strand<tcp::acceptor::executor_type> strand_;
    const std::uint16_t port_;
    std::optional<platform::dispatch::DispatchQueue> queue_;
    StateHandler stateHandler_;
    ConnectionHandler connectionHandler_;
    bool cancelled_ = false;  // on the strand
};

}  // namespace

platform::Result<std::shared_ptr<ProgramListener>, std::error_code> ProgramListener::create(std::uint16_t port) {
    tcp::acceptor acceptor(ProgramIO::shared().context());
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return platform::Err(std::error_code(ec.value(), std::system_category()));
    return std::shared_ptr<ProgramListener>(std::make_shared<AsioListener>(std::move(acceptor), port));
}

bool probePortBindable(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool isLoopbackAddress(const std::string& host) {
    if (host == "localhost") return true;
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) return false;
    if (address.is_v4()) return address.to_v4().is_loopback();
    const auto v6 = address.to_v6();
    if (v6.is_loopback()) return true;
    return v6.is_v4_mapped() && asio::ip::make_address_v4(asio::ip::v4_mapped, v6).is_loopback();
}

}  // namespace video
