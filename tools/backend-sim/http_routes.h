#pragma once
// The engine's HTTP endpoints on 127.0.0.1, answered from the show and the
// fault switch. Pure request-to-response, so the routes test without sockets.
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace backend_sim {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

class FaultSwitch;
class ShowHub;
struct SimConfig;

inline constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;

class HttpRoutes {
public:
    HttpRoutes(const SimConfig& config, ShowHub& hub, FaultSwitch& faults);

    // The answer, or nothing when the request must stay unanswered (the
    // "health_silent" fault).
    std::optional<Response> handle(const Request& request);

private:
    struct ApiKey {
        std::string kid, key, createdAt;
    };
    Response health(const Request& request);
    Response apiKey(const Request& request, bool reset);
    Response relayResume(const Request& request);
    Response simFaults(const Request& request);
    ApiKey issueKey();  // apiKeyMutex_ held

    const SimConfig& config_;
    ShowHub& hub_;
    FaultSwitch& faults_;
    std::mutex apiKeyMutex_;  // guards keyRandom_ and apiKey_
    std::mt19937_64 keyRandom_;
    std::optional<ApiKey> apiKey_;
};

}  // namespace backend_sim
