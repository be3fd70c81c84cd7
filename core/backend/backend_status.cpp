#include "core/backend/backend_status.h"

namespace core::backend {

std::string BackendStatus::text() const {
    switch (kind) {
        case Kind::failed: return "Failed: " + message;
        case Kind::portConflict: return "Port conflict: " + processName + " (PID " + std::to_string(pid) + ")";
        case Kind::stopped: return "Stopped";
        case Kind::starting: return "Starting...";
        case Kind::running: return "Running";
    }
    return {};
}

bool BackendStatus::operator==(const BackendStatus& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::failed) return message == other.message;
    if (kind == Kind::portConflict) return pid == other.pid && processName == other.processName;
    return true;
}

}  // namespace core::backend
