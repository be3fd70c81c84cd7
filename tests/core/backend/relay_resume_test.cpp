// Asking the engine to resume its relay link, with retries, against a tiny
// server (short waits stand in for the seconds between attempts).
#include <gtest/gtest.h>

#include "core/backend/relay_resume.h"

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tests/platform/http/tiny_http_server.h"

namespace core::backend {
namespace {
using namespace std::chrono_literals;

struct Outcome {
    std::mutex mutex;  // guards lines, done
    std::condition_variable cv;
    std::vector<std::string> lines;
    bool done = false;
};

// Runs the attempts against a server answering `statuses` in turn (the last one
// repeats) and returns the log lines once they end.
std::vector<std::string> resume(const std::string& sub, std::uint16_t port) {
    auto outcome = std::make_shared<Outcome>();
    RelayResumeSettings settings;
    settings.port = port;
    settings.delays = {0ms, 1ms, 2ms, 4ms, 8ms, 15ms};
    settings.logInfo = [outcome](const std::string& line) {
        std::lock_guard lock(outcome->mutex);
        outcome->lines.push_back(line);
    };
    settings.finished = [outcome] {
        std::lock_guard lock(outcome->mutex);
        outcome->done = true;
        outcome->cv.notify_all();
    };
    postRelayResume(sub, settings);
    std::unique_lock lock(outcome->mutex);
    EXPECT_TRUE(outcome->cv.wait_for(lock, 60s, [&] { return outcome->done; }));
    return outcome->lines;
}

tiny_http::Server answering(std::vector<int> statuses) {
    auto served = std::make_shared<std::atomic<std::size_t>>(0);
    return tiny_http::Server([statuses, served](const tiny_http::Request&) {
        const std::size_t n = (*served)++;
        return tiny_http::Reply{statuses[std::min(n, statuses.size() - 1)], "{}"};
    });
}

TEST(RelayResume, AFirstAnswerOfSuccessIsSilentAndTheRequestCarriesTheSubject) {
    auto server = answering({200});
    EXPECT_TRUE(resume("subject-123", server.port()).empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/relay/resume");
    EXPECT_NE(requests[0].headers.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(requests[0].body, R"({"owner_sub":"subject-123"})");
}

TEST(RelayResume, RetriesUntilAcknowledgedAndNamesTheAttempt) {
    auto server = answering({503, 503, 503, 503, 503, 204});
    const auto lines = resume("abcdefghij", server.port());
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_EQ(lines, std::vector<std::string>{"[BIND] relay resume acked on attempt 6 (sub=abcdef…)"});
}

TEST(RelayResume, GivesUpAfterSixAttemptsWithOneLine) {
    auto server = answering({503});
    const auto lines = resume("abcdefghij", server.port());
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_EQ(lines, std::vector<std::string>{
                         "[BIND] relay resume POST never acked after retries — relay client will still self-heal "
                         "owner_sub from account_binding.json on its next connect"});
    // Nothing listening at all ends the same way.
    EXPECT_EQ(resume("abcdefghij", tiny_http::closedPort()).size(), 1u);
}

TEST(RelayResume, ASubjectIsSentAsJsonTextWhateverItHolds) {
    auto server = answering({200});
    resume("a\"b\\c}", server.port());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body).at("owner_sub"), "a\"b\\c}");
}

}  // namespace
}  // namespace core::backend
