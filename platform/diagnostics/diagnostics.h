#pragma once
// How the platform layer reports its own trouble (a corrupt defaults file, a
// work item that threw). The application installs its logger as the sink at
// start; until then, reports go to the system log.
#include <string_view>

namespace platform {

enum class DiagnosticLevel { info, warning, error };

using DiagnosticSink = void (*)(DiagnosticLevel level, std::string_view message);

// Installs the sink (nullptr restores the system-log default). Thread-safe.
void setDiagnosticSink(DiagnosticSink sink);
void reportDiagnostic(DiagnosticLevel level, std::string_view message);

}  // namespace platform
