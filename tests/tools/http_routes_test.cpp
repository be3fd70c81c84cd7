#include "tools/backend-sim/http_routes.h"

#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include "tools/backend-sim/faults.h"
#include "tools/backend-sim/show_hub.h"
#include "tools/backend-sim/sim_config.h"

namespace backend_sim {
namespace {

using Json = nlohmann::json;

class HttpRoutesTest : public ::testing::Test {
protected:
    HttpRoutesTest() {
        ShowSettings settings;
        settings.seatCount = 7;
        ShowScript script(settings);
        hub.publish(script.next());
    }

    std::optional<Response> send(http::verb verb, std::string target, std::string body = {}) {
        Request request{verb, target, 11};
        request.body() = std::move(body);
        request.prepare_payload();
        return routes.handle(request);
    }

    int status(http::verb verb, std::string target, std::string body = {}) {
        auto response = send(verb, std::move(target), std::move(body));
        return response ? response->result_int() : -1;
    }

    SimConfig config;
    ShowHub hub;
    FaultSwitch faults{FaultSet{}, std::chrono::seconds(0)};
    HttpRoutes routes{config, hub, faults};
};

TEST_F(HttpRoutesTest, AnswersTheEngineEndpoints) {
    struct Case {
        http::verb verb;
        const char* target;
        const char* body;
        int status;
    };
    const Case cases[] = {
        {http::verb::get, "/health", "", 200},
        {http::verb::get, "/health?probe=1", "", 200},
        {http::verb::post, "/health", "", 405},
        {http::verb::get, "/api/snapshot", "", 200},
        {http::verb::post, "/api/session/end", "", 200},
        {http::verb::get, "/api/session/end", "", 405},
        {http::verb::post, "/api/relay/resume", R"({"owner_sub":"1234567890"})", 200},
        {http::verb::post, "/api/relay/resume", R"({"owner_sub":""})", 400},
        {http::verb::post, "/api/relay/resume", R"({"owner_sub":12})", 400},
        {http::verb::post, "/api/relay/resume", "not json", 400},
        {http::verb::get, "/api/apikey", "", 409},  // no account signed in
        {http::verb::post, "/api/apikey/reset", "{}", 409},
        {http::verb::post, "/api/apikey/reset", "[]", 400},
        {http::verb::get, "/nothing/here", "", 404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status(c.verb, c.target, c.body), c.status) << c.target << " " << c.body;

    const auto snapshot = send(http::verb::get, "/api/snapshot");
    const Json body = Json::parse(snapshot->body());
    EXPECT_EQ(body["num_seats"], 7);
    EXPECT_EQ(body["state_version"], 1);
    EXPECT_EQ(Json::parse(send(http::verb::get, "/api/apikey")->body())["error"], "no_account");
}

TEST_F(HttpRoutesTest, ApiKeyIsStableUntilReset) {
    config.operatorSignedIn = true;
    const Json first = Json::parse(send(http::verb::get, "/api/apikey")->body());
    for (const char* key : {"kid", "api_key", "created_at"}) ASSERT_TRUE(first[key].is_string()) << key;
    EXPECT_EQ(Json::parse(send(http::verb::get, "/api/apikey")->body()), first);
    const auto reset = send(http::verb::post, "/api/apikey/reset", "{}");
    ASSERT_EQ(reset->result_int(), 200);
    const Json renewed = Json::parse(reset->body());
    EXPECT_NE(renewed["api_key"], first["api_key"]);
    EXPECT_EQ(Json::parse(send(http::verb::get, "/api/apikey")->body()), renewed);

    config.offline = true;
    EXPECT_EQ(status(http::verb::get, "/api/apikey"), 502);
}

TEST_F(HttpRoutesTest, HealthFaultsAndTheRuntimeSwitch) {
    EXPECT_EQ(status(http::verb::post, "/sim/faults", "health_503"), 200);
    EXPECT_EQ(status(http::verb::get, "/health"), 503);
    EXPECT_EQ(status(http::verb::post, "/sim/faults", "health_silent"), 200);
    EXPECT_FALSE(send(http::verb::get, "/health").has_value());
    EXPECT_EQ(status(http::verb::post, "/sim/faults", "bogus"), 400);
    EXPECT_TRUE(faults.active(Fault::HealthSilent));  // a bad list changes nothing
    EXPECT_EQ(Json::parse(send(http::verb::get, "/sim/faults")->body())["faults"], "health_silent");
    EXPECT_EQ(status(http::verb::post, "/sim/faults", "none"), 200);
    EXPECT_EQ(status(http::verb::get, "/health"), 200);
}

}  // namespace
}  // namespace backend_sim
