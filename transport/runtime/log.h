#pragma once
// Structured logging of the transport library through spdlog. The level comes
// from FC_MOQ_LOG (trace, debug, info, warn, error, off; default warn). A span
// names what a task is doing; tasks capture it when spawned and get it back
// on every resumption.
#include <memory>
#include <string>

#include <spdlog/logger.h>

namespace transport::rt {

std::shared_ptr<spdlog::logger> logger();
// Reads FC_MOQ_LOG again (tests that change the environment call this).
void reloadLogLevel();

using SpanRef = std::shared_ptr<const std::string>;
SpanRef currentSpan();
void setCurrentSpan(SpanRef span);

// Enters a span for the current scope.
class SpanGuard {
public:
    explicit SpanGuard(std::string name);
    ~SpanGuard();
    SpanGuard(const SpanGuard&) = delete;
    SpanGuard& operator=(const SpanGuard&) = delete;

private:
    SpanRef previous_;
};

}  // namespace transport::rt

// Log events carry their module path as target.
#define FC_MOQ_LOG(level, target, ...)                                                        \
    do {                                                                                      \
        auto fc_moq_logger_ = ::transport::rt::logger();                                      \
        if (fc_moq_logger_->should_log(level)) {                                              \
            auto fc_moq_span_ = ::transport::rt::currentSpan();                               \
            fc_moq_logger_->log(level, "{}{}{}: {}", fc_moq_span_ ? *fc_moq_span_ : "",       \
                                fc_moq_span_ ? " " : "", target, fmt::format(__VA_ARGS__));   \
        }                                                                                     \
    } while (0)
