#include "tools/backend-sim/sim_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace backend_sim {

void logLine(std::string_view text) {
    static std::mutex outputMutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    std::lock_guard lock(outputMutex);
    std::fprintf(stderr, "%s.%03lld [sim] %.*s\n", stamp, static_cast<long long>(millis),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace backend_sim
