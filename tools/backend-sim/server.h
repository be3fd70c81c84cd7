#pragma once
// The engine's loopback server: accepts on 127.0.0.1, answers HTTP through
// HttpRoutes and hands WebSocket upgrades to their sessions. One network
// thread runs it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/result.h"

namespace backend_sim {

class FaultSwitch;
class ShowHub;
class ThreadReport;
struct SimConfig;

class Server {
public:
    Server(const SimConfig& config, ShowHub& hub, FaultSwitch& faults, ThreadReport& report);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port; the error says why (e.g. the port is taken).
    platform::Result<void, std::string> listen(std::uint16_t port);
    // Runs the network loop on the calling thread until stop().
    void run();
    // Safe from any thread.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend_sim
