#pragma once
// The engine's state as the launcher publishes it, and who holds its port.
#include <cstdint>
#include <string>

namespace core::backend {

struct BackendStatus {
    enum class Kind { failed, portConflict, stopped, starting, running };

    Kind kind = Kind::stopped;
    std::string message;      // failed
    std::int32_t pid = 0;     // portConflict
    std::string processName;  // portConflict

    static BackendStatus failed(std::string message) { return {Kind::failed, std::move(message), 0, {}}; }
    static BackendStatus portConflict(std::int32_t pid, std::string name) { return {Kind::portConflict, {}, pid, std::move(name)}; }
    static BackendStatus stopped() { return {Kind::stopped, {}, 0, {}}; }
    static BackendStatus starting() { return {Kind::starting, {}, 0, {}}; }
    static BackendStatus running() { return {Kind::running, {}, 0, {}}; }

    // "Failed: …", "Port conflict: name (PID n)", "Stopped", "Starting...", "Running".
    std::string text() const;

    bool operator==(const BackendStatus& other) const;
};

struct PortConflict {
    std::int32_t pid = 0;
    std::string processName;
    std::uint16_t port = 0;
    bool operator==(const PortConflict&) const = default;
};

}  // namespace core::backend
