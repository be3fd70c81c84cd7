#include "tools/backend-sim/thread_report.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace backend_sim {

std::size_t ThreadReport::enter(std::string name, std::string doing) {
    std::lock_guard lock(entriesMutex_);
    entries_.push_back({std::move(name), static_cast<long>(::syscall(SYS_gettid)), std::move(doing),
                        std::chrono::steady_clock::now(), true});
    return entries_.size() - 1;
}

void ThreadReport::update(std::size_t slot, std::string doing) {
    std::lock_guard lock(entriesMutex_);
    if (slot >= entries_.size()) return;
    entries_[slot].doing = std::move(doing);
    entries_[slot].since = std::chrono::steady_clock::now();
}

void ThreadReport::leave(std::size_t slot) {
    std::lock_guard lock(entriesMutex_);
    if (slot < entries_.size()) entries_[slot].alive = false;
}

std::string ThreadReport::describe() const {
    std::lock_guard lock(entriesMutex_);
    const auto now = std::chrono::steady_clock::now();
    std::string text = "thread report (" + std::to_string(entries_.size()) + " threads):\n";
    for (const auto& e : entries_) {
        const double seconds = std::chrono::duration<double>(now - e.since).count();
        char line[512];
        std::snprintf(line, sizeof line, "  thread \"%s\" (tid %ld): %s%s (for %.1f s)\n", e.name.c_str(), e.threadId,
                      e.alive ? "" : "ended; last ", e.doing.c_str(), seconds);
        text += line;
    }
    return text;
}

}  // namespace backend_sim
