#pragma once
// Diagnostic reports to the makers' crash-report service. Until the service
// client exists, a report is written to the session log and dropped.
#include <string>

namespace features {

class CrashReporter {
public:
    static CrashReporter& shared();

    // Fire and forget; `priority` exempts the report from the routine back-off.
    void sendReport(const std::string& reason, bool priority);

    // Reports asked for so far in this run (for tests and support).
    int reportsRequested() const;
};

}  // namespace features
