#include "tools/backend-sim/http_routes.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "tools/backend-sim/faults.h"
#include "tools/backend-sim/show_hub.h"
#include "tools/backend-sim/sim_config.h"
#include "tools/backend-sim/sim_log.h"

namespace backend_sim {
namespace {

using Json = nlohmann::json;

Response reply(const Request& request, http::status status, std::string body,
               const char* contentType = "application/json") {
    Response response{status, request.version()};
    response.set(http::field::server, "feltcast-backend-sim");
    response.set(http::field::content_type, contentType);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

Response replyJson(const Request& request, http::status status, const Json& body) {
    return reply(request, status, body.dump());
}

Response methodNotAllowed(const Request& request, const char* allowed) {
    Response response = replyJson(request, http::status::method_not_allowed,
                                  {{"error", "method_not_allowed"}, {"allow", allowed}});
    response.set(http::field::allow, allowed);
    return response;
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Subjects are logged by their first six characters only.
std::string shortSubject(const std::string& subject) {
    return subject.substr(0, 6) + "\u2026";
}

}  // namespace

HttpRoutes::HttpRoutes(const SimConfig& config, ShowHub& hub, FaultSwitch& faults)
    : config_(config), hub_(hub), faults_(faults), keyRandom_(config.seed ^ 0x6b65796b65796b65ULL) {}

std::optional<Response> HttpRoutes::handle(const Request& request) {
    std::string_view target(request.target().data(), request.target().size());
    target = target.substr(0, target.find('?'));
    const auto verb = request.method();

    if (target == "/health") {
        if (verb != http::verb::get) return methodNotAllowed(request, "GET");
        if (faults_.active(Fault::HealthSilent)) return std::nullopt;
        return health(request);
    }
    if (target == "/api/snapshot") {
        if (verb != http::verb::get) return methodNotAllowed(request, "GET");
        auto snapshot = hub_.latestSnapshot();
        if (!snapshot) return replyJson(request, http::status::service_unavailable, {{"error", "show_not_started"}});
        return reply(request, http::status::ok, *snapshot);
    }
    if (target == "/api/session/end") {
        if (verb != http::verb::post) return methodNotAllowed(request, "POST");
        logLine("session end requested");
        return replyJson(request, http::status::ok, {{"ok", true}});
    }
    if (target == "/api/relay/resume") {
        if (verb != http::verb::post) return methodNotAllowed(request, "POST");
        return relayResume(request);
    }
    if (target == "/api/apikey") {
        if (verb != http::verb::get) return methodNotAllowed(request, "GET");
        return apiKey(request, false);
    }
    if (target == "/api/apikey/reset") {
        if (verb != http::verb::post) return methodNotAllowed(request, "POST");
        return apiKey(request, true);
    }
    if (target == "/sim/faults") {
        if (verb != http::verb::get && verb != http::verb::post) return methodNotAllowed(request, "GET, POST");
        return simFaults(request);
    }
    return replyJson(request, http::status::not_found, {{"error", "not_found"}});
}

Response HttpRoutes::health(const Request& request) {
    if (faults_.active(Fault::Health503))
        return replyJson(request, http::status::service_unavailable, {{"status", "unavailable"}});
    return replyJson(request, http::status::ok, {{"status", "ok"}, {"engine", "feltcast-backend-sim"}});
}

Response HttpRoutes::relayResume(const Request& request) {
    const Json body = Json::parse(request.body(), nullptr, false);
    if (!body.is_object() || !body.contains("owner_sub") || !body["owner_sub"].is_string() ||
        body["owner_sub"].get_ref<const std::string&>().empty())
        return replyJson(request, http::status::bad_request,
                         {{"error", "bad_request"}, {"message", "a JSON object with a non-empty \"owner_sub\" is required"}});
    logLine("relay resume for " + shortSubject(body["owner_sub"].get<std::string>()));
    return replyJson(request, http::status::ok, {{"ok", true}, {"resumed", true}});
}

Response HttpRoutes::apiKey(const Request& request, bool reset) {
    if (reset) {
        const Json body = Json::parse(request.body(), nullptr, false);
        if (!body.is_object())
            return replyJson(request, http::status::bad_request,
                             {{"error", "bad_request"}, {"message", "the body must be a JSON object"}});
    }
    if (config_.offline)
        return replyJson(request, http::status::bad_gateway,
                         {{"error", "service_unreachable"}, {"message", "The card room service cannot be reached (offline)."}});
    if (!config_.operatorSignedIn)
        return replyJson(request, http::status::conflict,
                         {{"error", "no_account"}, {"message", "Sign in with Google to get a room API key."}});
    std::lock_guard lock(apiKeyMutex_);
    if (reset || !apiKey_) {
        apiKey_ = issueKey();
        if (reset) logLine("room API key reset (kid " + apiKey_->kid + ")");
    }
    return replyJson(request, http::status::ok,
                     {{"kid", apiKey_->kid}, {"api_key", apiKey_->key}, {"created_at", apiKey_->createdAt}});
}

HttpRoutes::ApiKey HttpRoutes::issueKey() {
    char kid[16], key[48];
    std::snprintf(kid, sizeof kid, "k%08llx", static_cast<unsigned long long>(keyRandom_() & 0xffffffffULL));
    std::snprintf(key, sizeof key, "fcsim_%016llx%016llx", static_cast<unsigned long long>(keyRandom_()),
                  static_cast<unsigned long long>(keyRandom_()));
    return {kid, key, utcNow()};
}

Response HttpRoutes::simFaults(const Request& request) {
    if (request.method() == http::verb::post) {
        auto parsed = parseFaults(request.body());
        if (!parsed) return replyJson(request, http::status::bad_request, {{"error", "bad_request"}, {"message", parsed.error()}});
        faults_.set(*parsed);
        logLine("faults set to " + faultNames(*parsed));
    }
    return replyJson(request, http::status::ok, {{"faults", faultNames(faults_.activeSet())}});
}

}  // namespace backend_sim
