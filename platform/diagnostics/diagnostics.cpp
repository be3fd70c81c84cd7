#include "platform/diagnostics/diagnostics.h"

#include <atomic>

#include "platform/diagnostics/system_log.h"

namespace platform {
namespace {

void systemLogSink(DiagnosticLevel level, std::string_view message) {
    const auto type = level == DiagnosticLevel::info ? systemlog::Type::info : systemlog::Type::error;
    systemlog::send(type, "com.feltcast.fx", "Platform", message);
}

std::atomic<DiagnosticSink> sink{nullptr};

}  // namespace

void setDiagnosticSink(DiagnosticSink newSink) { sink.store(newSink); }

void reportDiagnostic(DiagnosticLevel level, std::string_view message) {
    auto* current = sink.load();
    (current ? current : systemLogSink)(level, message);
}

}  // namespace platform
