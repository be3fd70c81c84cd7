#include "app/lifecycle/toast_center.h"

#include <atomic>
#include <random>

#include "platform/dispatch/dispatch_queue.h"

namespace app {
namespace {

constexpr auto kDedupWindow = std::chrono::seconds(30);

std::string newIdentifier() {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

ToastModel makeToast(std::string title, std::string message, double autoDismissAfter,
                     std::optional<std::string> dedupKey, ToastSeverity severity) {
    ToastModel toast;
    toast.id = newIdentifier();
    toast.title = std::move(title);
    toast.message = std::move(message);
    toast.autoDismissAfter = autoDismissAfter;
    toast.dedupKey = std::move(dedupKey);
    toast.severity = severity;
    return toast;
}

ToastCenter& ToastCenter::shared() {
    static ToastCenter instance;
    return instance;
}

void ToastCenter::show(ToastModel toast, std::function<void()> primaryAction, std::function<void()> secondaryAction) {
    const auto now = platform::dispatch::now();
    if (toast.dedupKey) {
        auto last = lastShown_.find(*toast.dedupKey);
        const bool recent = last != lastShown_.end() && now - last->second < kDedupWindow;
        lastShown_[*toast.dedupKey] = now;
        if (recent) return;
        dismiss(*toast.dedupKey);
    }
    handlers_[toast.id] = Handlers{std::move(primaryAction), std::move(secondaryAction)};
    if (toast.autoDismissAfter > 0) {
        const auto token = nextToken_++;
        dismissTokens_[toast.id] = token;
        const auto id = toast.id;
        platform::dispatch::DispatchQueue::main().asyncAfter(
            std::chrono::duration_cast<platform::dispatch::Duration>(std::chrono::duration<double>(toast.autoDismissAfter)),
            [this, alive = std::weak_ptr<int>(alive_), id, token] {
                if (alive.expired()) return;
                auto found = dismissTokens_.find(id);
                if (found != dismissTokens_.end() && found->second == token) remove(id);
            });
    }
    auto shown = toasts.get();
    shown.push_back(std::move(toast));
    toasts.set(std::move(shown));
}

void ToastCenter::dismiss(const std::string& dedupKey) {
    std::vector<std::string> ids;
    for (const auto& toast : toasts.get())
        if (toast.dedupKey == dedupKey) ids.push_back(toast.id);
    for (const auto& id : ids) remove(id);
}

void ToastCenter::remove(const std::string& id) {
    handlers_.erase(id);
    dismissTokens_.erase(id);  // a pending auto-dismiss finds no token and does nothing
    auto shown = toasts.get();
    std::erase_if(shown, [&](const ToastModel& toast) { return toast.id == id; });
    toasts.set(std::move(shown));
}

}  // namespace app
