#pragma once
// Asking the local engine to resume its relay link for the bound account,
// with a short series of retries. Never fails towards the caller.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

namespace core::backend {

struct RelayResumeSettings {
    std::uint16_t port = 3000;
    // Wait before each attempt; one attempt per entry.
    std::vector<std::chrono::milliseconds> delays{std::chrono::seconds(0), std::chrono::seconds(1),
                                                  std::chrono::seconds(2), std::chrono::seconds(4),
                                                  std::chrono::seconds(8), std::chrono::seconds(15)};
    std::chrono::milliseconds requestTimeout{3000};
    platform::dispatch::DispatchQueue queue =
        platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::utility);
    std::function<void(const std::string&)> logInfo;  // empty: the account manager's log at info
    std::function<void()> finished;                   // called once when the attempts end

    // The engine's port (FC_BACKEND_PORT, else 3000) and the standard retries.
    static RelayResumeSettings standard();
};

// Starts the attempts and returns at once.
void postRelayResume(const std::string& ownerSub, RelayResumeSettings settings);

namespace AccountManager {
void postRelayResume(const std::string& ownerSub);
}

}  // namespace core::backend
