#include "platform/websocket/websocket_client.h"

#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"
#include "tests/platform/websocket/test_ws_server.h"

namespace {
using namespace std::chrono_literals;
using platform::dispatch::DispatchQueue;
using platform::dispatch::MainQueue;
namespace ws = platform::websocket;

struct Recorder {
    bool opened = false;
    std::vector<ws::Message> messages;
    std::optional<ws::Error> failure;
    ws::Handlers handlers() {
        return {[this] { opened = true; }, [this](ws::Message m) { messages.push_back(std::move(m)); },
                [this](ws::Error e) { failure = e; }};
    }
};

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::adoptCurrentThread(); }
    static bool pump(const std::function<bool()>& done) { return MainQueue::runUntil(done, 10s); }
};

TEST_F(WebSocketClientTest, ExchangesTextAndBinaryFramesInOrder) {
    TestWsServer server;
    Recorder r;
    ws::Client client({"127.0.0.1", server.port(), "/ws/game-state"}, {}, r.handlers(), DispatchQueue::main());
    client.start();
    ASSERT_TRUE(pump([&] { return r.opened; }));
    EXPECT_EQ(server.lastPath(), "/ws/game-state");
    std::optional<std::optional<ws::Error>> sent;
    client.sendText(R"({"type":"pong"})", [&](std::optional<ws::Error> e) { sent = e; });
    ASSERT_TRUE(pump([&] { return sent.has_value(); }));
    EXPECT_FALSE(*sent);
    ASSERT_TRUE(pump([&] { return server.received().size() == 1; }));
    EXPECT_EQ(server.received()[0], R"({"type":"pong"})");
    server.send("one");
    server.send(std::string("\x10\x00\x01", 3), true);
    server.send("three");
    ASSERT_TRUE(pump([&] { return r.messages.size() == 3; }));
    EXPECT_EQ(r.messages[0].data, "one");
    EXPECT_TRUE(r.messages[1].binary);
    EXPECT_EQ(r.messages[1].data.size(), 3u);
    EXPECT_EQ(r.messages[2].data, "three");
    server.close();
    ASSERT_TRUE(pump([&] { return r.failure.has_value(); }));
    EXPECT_EQ(r.failure->kind, ws::ErrorKind::closed);
}

TEST_F(WebSocketClientTest, RefusedConnectionIsToldApart) {
    Recorder r;
    ws::Client client({"127.0.0.1", unusedPort(), "/"}, {}, r.handlers(), DispatchQueue::main());
    client.start();
    ASSERT_TRUE(pump([&] { return r.failure.has_value(); }));
    EXPECT_EQ(r.failure->kind, ws::ErrorKind::connectionRefused);
    EXPECT_FALSE(r.opened);
}

TEST_F(WebSocketClientTest, AMessageAboveTheCapFailsTheSocket) {
    TestWsServer server;
    Recorder r;
    ws::Options options;
    options.maxMessageBytes = 1024;
    ws::Client client({"127.0.0.1", server.port(), "/"}, options, r.handlers(), DispatchQueue::main());
    client.start();
    ASSERT_TRUE(pump([&] { return r.opened; }));
    server.send(std::string(4096, 'x'));
    ASSERT_TRUE(pump([&] { return r.failure.has_value(); }));
    EXPECT_EQ(r.failure->kind, ws::ErrorKind::tooLarge);
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(WebSocketClientTest, ClosingByUsEndsTheReadWithAFailure) {
    TestWsServer server;
    Recorder r;
    ws::Client client({"127.0.0.1", server.port(), "/"}, {}, r.handlers(), DispatchQueue::main());
    client.start();
    ASSERT_TRUE(pump([&] { return r.opened; }));
    client.close(1001);
    ASSERT_TRUE(pump([&] { return r.failure.has_value(); }));
    EXPECT_EQ(r.failure->kind, ws::ErrorKind::closed);
}

TEST_F(WebSocketClientTest, DestroyingAClientNeverBlocksOnASilentPeer) {
    TestWsServer server;
    Recorder r;
    {
        ws::Client client({"127.0.0.1", server.port(), "/"}, {}, r.handlers(), DispatchQueue::main());
        client.start();
        ASSERT_TRUE(pump([&] { return r.opened; }));
    }
    // The handlers may still report the close afterwards; the recorder outlives them here.
    pump([&] { return r.failure.has_value(); });
    SUCCEED();
}

}  // namespace
