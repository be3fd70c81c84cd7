#include "core/backend/relay_resume.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "core/backend/account_store.h"
#include "core/backend/backend_launcher.h"
#include "core/backend/engine_launch_plan.h"
#include "platform/http/http_client.h"

namespace core::backend {
namespace {

struct ResumeTask {
    RelayResumeSettings settings;
    std::string ownerSub;
    platform::http::Request request;

    void log(const std::string& line) const {
        if (settings.logInfo) settings.logInfo(line);
        else Log::write(accountLog, line, Log::Level::info);
    }
    void finish() const {
        if (settings.finished) settings.finished();
    }
};

bool acked(const platform::http::Request& request) {
    auto response = platform::http::perform(request);
    return response && response->status >= 200 && response->status <= 299;
}

void attempt(const std::shared_ptr<const ResumeTask>& task, std::size_t k) {
    auto run = [task, k] {
        if (acked(task->request)) {
            if (k > 0)
                task->log("[BIND] relay resume acked on attempt " + std::to_string(k + 1) +
                          " (sub=" + shortSubject(task->ownerSub) + ")");
            task->finish();
            return;
        }
        if (k + 1 >= task->settings.delays.size()) {
            task->log("[BIND] relay resume POST never acked after retries — relay client will still self-heal "
                      "owner_sub from account_binding.json on its next connect");
            task->finish();
            return;
        }
        attempt(task, k + 1);
    };
    const auto delay = task->settings.delays[k];
    if (delay.count() > 0) task->settings.queue.asyncAfter(delay, std::move(run));
    else task->settings.queue.async(std::move(run));
}

}  // namespace

RelayResumeSettings RelayResumeSettings::standard() {
    RelayResumeSettings settings;
    settings.port = backendPortSetting();
    return settings;
}

void postRelayResume(const std::string& ownerSub, RelayResumeSettings settings) {
    auto task = std::make_shared<ResumeTask>();
    task->settings = std::move(settings);
    task->ownerSub = ownerSub;
    auto& request = task->request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + std::to_string(task->settings.port) + "/api/relay/resume";
    request.headers = {{"Content-Type", "application/json"}};
    request.idleTimeout = task->settings.requestTimeout;
    request.totalTimeout = task->settings.requestTimeout;
    request.maxBodyBytes = 64 * 1024;
    try {
        request.body = nlohmann::json{{"owner_sub", ownerSub}}.dump();
    } catch (const nlohmann::json::exception&) {
        task->finish();  // a subject that is not text cannot form the request
        return;
    }
    if (task->settings.delays.empty()) {
        task->finish();
        return;
    }
    attempt(task, 0);
}

namespace AccountManager {
void postRelayResume(const std::string& ownerSub) {
    core::backend::postRelayResume(ownerSub, RelayResumeSettings::standard());
}
}  // namespace AccountManager

}  // namespace core::backend
