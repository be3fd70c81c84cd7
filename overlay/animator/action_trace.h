#pragma once
// The action trace: one line per edge of a seat's action-on badge, for
// diagnosing when the badge slid in or out. Off unless FC_ACTION_TRACE is "1";
// then lines go to "fc_action_trace.log" in the application's log folder,
// written on a serial queue of their own so the frame pass never waits for
// the disk. The file is capped: past the cap it is moved aside to ".1" (one
// older file kept) and a new one begun.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace platform::dispatch {
class DispatchQueue;
}

class ActionTrace {
public:
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;

    ActionTrace(std::filesystem::path file, std::uintmax_t maxBytes = kMaxBytes);
    ~ActionTrace();

    // The process's trace, or none while the switch is off (read once).
    static ActionTrace* shared();

    // Queues one line (without line feed); returns at once.
    void traceAction(std::string line);
    // Waits until every queued line has been written (for tests and shutdown).
    void flush();

    const std::filesystem::path& file() const { return file_; }

private:
    void appendActionTrace(const std::string& line);

    std::filesystem::path file_;
    std::uintmax_t maxBytes_;
    std::unique_ptr<platform::dispatch::DispatchQueue> queue_;
};

// Hands a line to the shared trace when it is on; nothing otherwise.
void traceAction(std::string line);
