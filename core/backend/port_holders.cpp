#include "core/backend/port_holders.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "core/services/log.h"

namespace core::backend {
namespace {

bool containsAny(const std::string& text, const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return text.find(pattern) != std::string::npos; });
}

}  // namespace

PortHolders::PortHolders(platform::process::ProcTable table, uid_t uid, EngineMatch match)
    : table_(std::move(table)), uid_(uid), match_(std::move(match)) {}

std::vector<pid_t> PortHolders::ownListenerPids(std::uint16_t port) const {
    std::vector<std::uint64_t> inodes;
    for (const auto& listener : table_.listeners(port))
        if (listener.uid == uid_) inodes.push_back(listener.inode);
    std::vector<pid_t> pids;
    for (pid_t pid : table_.socketHolders(inodes)) {
        auto entry = table_.process(pid);
        if (entry && entry->uid == uid_) pids.push_back(pid);
    }
    return pids;
}

bool PortHolders::listenerIsOurs(std::uint16_t port) const {
    auto listeners = table_.listeners(port);
    return std::any_of(listeners.begin(), listeners.end(), [&](const auto& l) { return l.uid == uid_; });
}

std::optional<PortConflict> PortHolders::findPortHolder(std::uint16_t port, pid_t ownPid) const {
    auto listeners = table_.listeners(port);
    if (listeners.empty()) return std::nullopt;
    for (pid_t pid : ownListenerPids(port)) {
        if (pid == ownPid) continue;
        auto entry = table_.process(pid);
        std::string name = entry ? platform::process::programName(entry->commandLine) : std::string();
        return PortConflict{pid, name.empty() ? "Unknown" : name, port};
    }
    for (const auto& listener : listeners) {
        if (listener.uid != uid_) {
            Log::write(Log::startup,
                       "⚠️ Port " + std::to_string(port) + " is held by another user (uid " +
                           std::to_string(listener.uid) + "); it is not ours to end",
                       Log::Level::warning);
            return PortConflict{0, "Unknown", port};
        }
    }
    return std::nullopt;  // only we listen
}

StaleEngines PortHolders::listBackendProcesses(pid_t ownPid) const {
    StaleEngines result;
    for (const auto& entry : table_.processes()) {
        if (entry.pid == ownPid || entry.uid != uid_) continue;
        if (!containsAny(entry.commandLine, match_.enginePatterns)) continue;
        if (containsAny(entry.commandLine, match_.sparePatterns)) result.toSpare.insert(entry.pid);
        else result.toEnd.push_back(entry.pid);
    }
    return result;
}

std::vector<pid_t> PortHolders::killStaleBackends(std::uint16_t port, pid_t ownPid) const {
    std::vector<pid_t> signalled;
    auto stale = listBackendProcesses(ownPid);
    for (pid_t pid : stale.toEnd)
        if (platform::process::signalProcessOfUser(pid, SIGTERM, uid_)) signalled.push_back(pid);
    for (pid_t pid : ownListenerPids(port)) {
        if (pid == ownPid || stale.toSpare.count(pid)) continue;
        if (std::find(signalled.begin(), signalled.end(), pid) != signalled.end()) continue;
        if (platform::process::signalProcessOfUser(pid, SIGTERM, uid_)) signalled.push_back(pid);
    }
    return signalled;
}

}  // namespace core::backend
