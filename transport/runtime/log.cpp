#include "transport/runtime/log.h"

#include <cstdlib>
#include <mutex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace transport::rt {
namespace {
thread_local SpanRef tCurrentSpan;

spdlog::level::level_enum levelFromEnv() {
    const char* v = std::getenv("FC_MOQ_LOG");
    if (!v || !*v) return spdlog::level::warn;
    auto level = spdlog::level::from_str(v);
    // from_str gives "off" for unknown names; keep the default instead.
    if (level == spdlog::level::off && std::string(v) != "off") return spdlog::level::warn;
    return level;
}
}  // namespace

std::shared_ptr<spdlog::logger> logger() {
    static std::shared_ptr<spdlog::logger> instance = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("rez_adu", sink);
        l->set_level(levelFromEnv());
        return l;
    }();
    return instance;
}

void reloadLogLevel() { logger()->set_level(levelFromEnv()); }

SpanRef currentSpan() { return tCurrentSpan; }
void setCurrentSpan(SpanRef span) { tCurrentSpan = std::move(span); }

SpanGuard::SpanGuard(std::string name) : previous_(tCurrentSpan) {
    tCurrentSpan = std::make_shared<const std::string>(std::move(name));
}
SpanGuard::~SpanGuard() { tCurrentSpan = std::move(previous_); }

}  // namespace transport::rt
