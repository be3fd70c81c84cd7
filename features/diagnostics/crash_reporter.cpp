#include "features/diagnostics/crash_reporter.h"

#include <atomic>

#include "core/services/log.h"

namespace features {
namespace {
std::atomic<int> requestedCount{0};
}

CrashReporter& CrashReporter::shared() {
    static CrashReporter instance;
    return instance;
}

void CrashReporter::sendReport(const std::string& reason, bool priority) {
    requestedCount.fetch_add(1);
    Log::write(Log::general,
               "[CrashReporter] report \"" + reason + "\"" + (priority ? " (priority)" : "") +
                   " not sent: no crash-report service in this build",
               Log::Level::info);
}

int CrashReporter::reportsRequested() const { return requestedCount.load(); }

}  // namespace features
