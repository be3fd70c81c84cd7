#include "platform/diagnostics/system_log.h"

#include <syslog.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace platform::systemlog {
namespace {

std::atomic<Observer> observer{nullptr};

int priorityOf(Type type) {
    switch (type) {
        case Type::debug: return LOG_DEBUG;
        case Type::info: return LOG_INFO;
        case Type::defaultType: return LOG_NOTICE;
        case Type::error: return LOG_ERR;
    }
    return LOG_NOTICE;
}

// syslog keeps a pointer to the identifier, so each one lives as long as the
// process; the lock keeps openlog and syslog of one message together.
std::mutex identLock;
std::map<std::string, std::string, std::less<>>& identifiers() {
    static auto* map = new std::map<std::string, std::string, std::less<>>();
    return *map;
}

}  // namespace

bool isEnabled(Type type) {
    const int mask = setlogmask(0);
    return (mask & LOG_MASK(priorityOf(type))) != 0;
}

void send(Type type, std::string_view subsystem, std::string_view category, std::string_view message) {
    if (auto* watch = observer.load()) {
        watch(type, category, message);
        return;
    }
    std::string key(subsystem);
    key += '/';
    key += category;
    std::lock_guard guard(identLock);
    auto& ids = identifiers();
    auto it = ids.find(key);
    if (it == ids.end()) it = ids.emplace(key, key).first;
    openlog(it->second.c_str(), LOG_PID, LOG_USER);
    syslog(priorityOf(type), "%.*s", static_cast<int>(message.size()), message.data());
}

void setObserverForTesting(Observer newObserver) { observer.store(newObserver); }

}  // namespace platform::systemlog
