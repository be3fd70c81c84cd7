// The fake engine's body, and a check that it starts and answers.
#include <gtest/gtest.h>

#include "tests/core/backend/fake_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fake_engine {
namespace {

std::string readText(const char* path) {
    if (!path) return {};
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

[[noreturn]] void serve(const std::string& mode) {
    if (const char* log = std::getenv("FC_FAKE_ENGINE_LOG")) {
        std::ofstream(log, std::ios::app) << ::getpid() << "\n";
    }
    if (mode == "exit") ::_exit(3);
    if (mode == "ignore-term") ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGUSR1, [](int) {});  // a real engine writes its thread stacks
    const char* portText = std::getenv("FELTCAST_SIM_PORT");
    const int port = portText ? std::atoi(portText) : 3000;
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
        ::_exit(2);
    std::vector<int> held;
    for (;;) {
        int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        char buffer[2048];
        (void)!::read(client, buffer, sizeof buffer);
        if (readText(std::getenv("FC_FAKE_ENGINE_HANG")) == std::to_string(::getpid())) {
            held.push_back(client);  // silent, but the socket stays open
            continue;
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::write(client, reply, sizeof reply - 1);
        ::close(client);
    }
}

// Runs before main when the binary is started as the engine.
const bool becameEngine = [] {
    if (const char* mode = std::getenv("FC_FAKE_ENGINE_MODE"); mode && *mode) serve(mode);
    return false;
}();

}  // namespace

std::uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::vector<pid_t> launches(const std::filesystem::path& log) {
    std::vector<pid_t> pids;
    std::ifstream file(log);
    pid_t pid;
    while (file >> pid) pids.push_back(pid);
    return pids;
}

bool processAlive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    // A zombie still answers kill(); it has ended all the same.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    stat >> pidField >> name >> state;
    return state != "Z";
}

}  // namespace fake_engine
