#pragma once
// What each of the simulator's threads is doing, written to standard error on
// SIGUSR1 (the real engine dumps its thread stacks there for diagnosis).
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace backend_sim {

class ThreadReport {
public:
    // Registers the calling thread under `name`; returns its slot.
    std::size_t enter(std::string name, std::string doing);
    void update(std::size_t slot, std::string doing);
    void leave(std::size_t slot);
    // One line per thread: name, kernel thread id, activity and for how long.
    std::string describe() const;

private:
    struct Entry {
        std::string name;
        long threadId = 0;
        std::string doing;
        std::chrono::steady_clock::time_point since;
        bool alive = true;
    };
    mutable std::mutex entriesMutex_;
    std::vector<Entry> entries_;
};

}  // namespace backend_sim
