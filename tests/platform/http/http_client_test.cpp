// The libcurl client against a tiny server on the loopback interface.
#include <gtest/gtest.h>

#include "platform/http/http_client.h"
#include "tests/platform/http/tiny_http_server.h"

namespace platform::http {
namespace {
using namespace std::chrono_literals;

TEST(HttpClient, GivesStatusAndBodyAndSendsMethodHeadersAndBody) {
    tiny_http::Server server([](const tiny_http::Request& request) {
        if (request.path == "/missing") return tiny_http::Reply{404, "nope"};
        return tiny_http::Reply{200, "{\"status\":\"ok\"}"};
    });
    Request get;
    get.url = server.url("/health");
    auto ok = perform(get);
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "{\"status\":\"ok\"}");

    get.url = server.url("/missing");
    auto missing = perform(get);
    ASSERT_TRUE(missing) << "an HTTP error status is an answer, not a failure";
    EXPECT_EQ(missing->status, 404);

    Request post;
    post.method = "POST";
    post.url = server.url("/api/relay/resume");
    post.headers = {{"Content-Type", "application/json"}};
    post.body = "{\"owner_sub\":\"abc\"}";
    ASSERT_TRUE(perform(post));
    const auto seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/api/relay/resume");
    EXPECT_NE(seen.headers.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(seen.body, post.body);
}

TEST(HttpClient, ABodyOverTheCapFailsAsTooLarge) {
    tiny_http::Server server([](const tiny_http::Request&) { return tiny_http::Reply{200, std::string(10'000, 'x')}; });
    Request request;
    request.url = server.url("/big");
    request.maxBodyBytes = 10'000;
    ASSERT_TRUE(perform(request)) << "a body of exactly the cap is accepted";
    request.maxBodyBytes = 9'999;
    auto capped = perform(request);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().kind, ErrorKind::tooLarge);
}

TEST(HttpClient, ASilentServerTimesOut) {
    tiny_http::Server server([](const tiny_http::Request&) { return tiny_http::Reply{0, "", true}; });
    Request request;
    request.url = server.url("/health");
    request.idleTimeout = 200ms;
    request.totalTimeout = 400ms;
    auto silent = perform(request);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().kind, ErrorKind::timedOut);
}

TEST(HttpClient, NothingListeningIsRecognisedAsConnectionRefused) {
    Request request;
    request.url = "http://127.0.0.1:" + std::to_string(tiny_http::closedPort()) + "/health";
    auto refused = perform(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::connectionRefused);
    EXPECT_FALSE(refused.error().message.empty());
}

TEST(HttpClient, OnlyHttpSchemesAreFetched) {
    Request request;
    request.url = "file:///etc/passwd";
    auto refused = perform(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::other);
}

}  // namespace
}  // namespace platform::http
