#pragma once
// Runs the built simulator as a child process on a free loopback port and
// talks to it over HTTP and WebSocket, with a deadline on every wait.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

extern char** environ;

namespace backend_sim::testing {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be loaded; nothing here asserts on speed.
inline constexpr auto kWait = std::chrono::seconds(20);

inline std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs `io` until the pending operation finishes or `timeout` passes; on a
// time-out the socket is closed so the operation ends. Synchronous Asio reads
// ignore SO_RCVTIMEO, hence this.
template <class Socket>
bool finishedWithin(net::io_context& io, const bool& done, Socket& socket, std::chrono::milliseconds timeout) {
    io.restart();
    io.run_for(timeout);
    if (done) return true;
    beast::error_code ignored;
    socket.close(ignored);
    io.restart();
    io.run();
    return false;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

class SimProcess {
public:
    explicit SimProcess(Settings settings, std::vector<std::string> arguments = {})
        : port(freeLoopbackPort()) {
        char logTemplate[] = "/tmp/fc-backend-sim-test-XXXXXX";
        const int logFd = ::mkstemp(logTemplate);
        if (logFd < 0) std::abort();
        logPath_ = logTemplate;

        // The developer's own knobs never leak into a test.
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            if (text.rfind("FELTCAST_", 0) != 0) env.emplace_back(text);
        }
        bool portGiven = false;
        for (auto& [name, value] : settings) {
            env.push_back(name + "=" + value);
            portGiven = portGiven || name == "FELTCAST_SIM_PORT";
        }
        if (!portGiven) env.push_back("FELTCAST_SIM_PORT=" + std::to_string(port));

        std::vector<std::string> argStrings{FC_BACKEND_SIM_PATH};
        argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (auto& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, FC_BACKEND_SIM_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(logFd);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    ~SimProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        ::unlink(logPath_.c_str());
    }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !exitStatus_; }

    std::string log() const {
        std::ifstream file(logPath_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool waitForLog(const std::string& needle) const {
        for (auto deadline = Clock::now() + kWait; Clock::now() < deadline;) {
            if (log().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The wait status once the process has exited, or nothing at the deadline.
    std::optional<int> waitExit() {
        for (auto deadline = Clock::now() + kWait; !exitStatus_ && Clock::now() < deadline;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) exitStatus_ = status;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exitStatus_;
    }

    bool stillRunningAfter(std::chrono::milliseconds pause) {
        std::this_thread::sleep_for(pause);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) exitStatus_ = status;
        return !exitStatus_;
    }

    const std::uint16_t port;

private:
    pid_t pid_ = -1;
    std::string logPath_;
    std::optional<int> exitStatus_;
};

struct HttpAnswer {
    int status = 0;  // 0: no answer (refused, closed or timed out)
    std::string body;
};

inline HttpAnswer httpRequest(std::uint16_t port, beast::http::verb verb, const std::string& target,
                              const std::string& body = {},
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    net::io_context io;
    tcp::socket socket(io);
    beast::error_code ec;
    socket.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
    if (ec) return {};
    beast::http::request<beast::http::string_body> request{verb, target, 11};
    request.set(beast::http::field::host, "127.0.0.1");
    request.body() = body;
    request.prepare_payload();
    beast::http::write(socket, request, ec);
    if (ec) return {};
    beast::flat_buffer buffer;
    beast::http::response<beast::http::string_body> response;
    bool done = false;
    beast::http::async_read(socket, buffer, response, [&](beast::error_code readError, std::size_t) {
        ec = readError;
        done = true;
    });
    if (!finishedWithin(io, done, socket, timeout) || ec) return {};
    return {static_cast<int>(response.result_int()), response.body()};
}

inline bool waitForHealthStatus(std::uint16_t port, int wanted) {
    for (auto deadline = Clock::now() + kWait; Clock::now() < deadline;) {
        if (httpRequest(port, beast::http::verb::get, "/health").status == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class GameSocket {
public:
    GameSocket(std::uint16_t port, const std::string& path) : ws_(io_) {
        beast::error_code ec;
        ws_.next_layer().connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port), ec);
        if (ec) return;
        ws_.handshake("127.0.0.1", path, ec);
        open_ = !ec;
    }

    bool open() const { return open_; }

    // The next text or binary message, or nothing when the socket closed,
    // failed or stayed silent for the time-out.
    std::optional<std::string> read(bool* binary = nullptr,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        if (!open_) return std::nullopt;
        beast::flat_buffer buffer;
        beast::error_code ec;
        bool done = false;
        ws_.async_read(buffer, [&](beast::error_code readError, std::size_t) {
            ec = readError;
            done = true;
        });
        if (!finishedWithin(io_, done, ws_.next_layer(), timeout)) ec = net::error::timed_out;
        if (ec) {
            open_ = false;
            lastError = ec;
            return std::nullopt;
        }
        if (binary) *binary = ws_.got_binary();
        return beast::buffers_to_string(buffer.data());
    }

    bool send(const std::string& text) {
        beast::error_code ec;
        ws_.text(true);
        ws_.write(net::buffer(text), ec);
        return !ec;
    }

    beast::error_code lastError;

private:
    net::io_context io_;
    beast::websocket::stream<tcp::socket> ws_;
    bool open_ = false;
};

}  // namespace backend_sim::testing
