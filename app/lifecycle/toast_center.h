#pragma once
// The operator's toast notifications. The window that draws them comes with
// the main window; this centre keeps the shown toasts, their de-duplication
// and their auto-dismiss timers, and publishes the list. Main queue only.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/clock.h"
#include "platform/observe/published.h"

namespace app {

enum class ToastSeverity { info, warning, critical };

struct ToastModel {
    std::string id;  // unique per toast; made by makeToast
    std::string title;
    std::string message;
    std::optional<std::string> primaryActionLabel;
    std::optional<std::string> secondaryActionLabel;
    double autoDismissAfter = 0;  // seconds; 0 stays until dismissed
    std::optional<std::string> dedupKey;
    ToastSeverity severity = ToastSeverity::info;

    bool operator==(const ToastModel&) const = default;
};

// A toast with a new unique identifier.
ToastModel makeToast(std::string title, std::string message, double autoDismissAfter,
                     std::optional<std::string> dedupKey, ToastSeverity severity);

class ToastCenter {
public:
    static ToastCenter& shared();
    ToastCenter() = default;

    // A toast whose dedupKey was last shown less than 30 s ago is not shown
    // again (and the 30 s start anew); otherwise it replaces a visible toast
    // with the same key.
    void show(ToastModel toast, std::function<void()> primaryAction = {},
              std::function<void()> secondaryAction = {});
    // Removes every shown toast with this key; no toast is a no-op.
    void dismiss(const std::string& dedupKey);

    // The toasts on screen, oldest first.
    platform::observe::Published<std::vector<ToastModel>> toasts{{}};

private:
    struct Handlers {
        std::function<void()> primary;
        std::function<void()> secondary;
    };
    void remove(const std::string& id);

    std::map<std::string, platform::dispatch::TimePoint> lastShown_;  // by dedupKey
    std::map<std::string, Handlers> handlers_;                        // by toast id
    std::map<std::string, std::uint64_t> dismissTokens_;              // by toast id
    std::uint64_t nextToken_ = 1;
    // Auto-dismiss work holds this weakly, so a centre that is gone is left alone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace app
