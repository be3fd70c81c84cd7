#include "overlay/engine/avatar_cache.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/observe/notification_center.h"
#include "platform/gpu/resources.h"
#include "tests/overlay/engine/overlay_test_support.h"

namespace {

// A tiny HTTP/1.0 server on an ephemeral loopback port: /ok.png answers a
// small PNG, /big a body past the cap, /huge a PNG declaring 50000 × 50000,
// /slow nothing until the client gives up, anything else 404.
class TinyServer {
public:
    TinyServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        auto png = platform::image::encodePng(solidPixel());
        png_ = png.ok() ? std::string(png->begin(), png->end()) : std::string();
        thread_ = std::thread([this] { run(); });
    }
    ~TinyServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

private:
    static platform::image::BgraImage solidPixel() {
        return {3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 255)};
    }
    void run() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++requests_;
            char buffer[2048];
            const ssize_t got = ::recv(client, buffer, sizeof buffer - 1, 0);
            const std::string request(buffer, got > 0 ? size_t(got) : 0);
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            if (path.starts_with("/slow")) {
                for (int i = 0; i < 100 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else if (path.starts_with("/ok") || path.starts_with("/avatars/")) {
                answer(client, "200 OK", png_);
            } else if (path.starts_with("/big")) {
                answer(client, "200 OK", std::string(64 * 1024, 'x'));
            } else if (path.starts_with("/huge")) {
                std::string header = png_.substr(0, 24);
                for (int i : {16, 20}) header[i] = 0, header[i + 1] = 0, header[i + 2] = char(0xC3), header[i + 3] = 0x50;
                answer(client, "200 OK", header + png_.substr(24));
            } else {
                answer(client, "404 Not Found", "none");
            }
            ::close(client);
        }
    }
    static void answer(int client, const std::string& status, const std::string& body) {
        const std::string response = "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
        ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int port_ = 0;
    std::string png_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

// Waits for the entry to leave the loading state (no limit tied to speed).
OverlayAvatarCache::Entry settled(const OverlayAvatarCache& cache, const std::string& name) {
    for (int i = 0; i < 3000; ++i) {
        auto entry = cache.entry(name);
        if (entry && !std::holds_alternative<OverlayAvatarCache::Loading>(*entry)) return *entry;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << name << " never settled";
    return OverlayAvatarCache::Loading{};
}

std::int64_t attemptsOf(const OverlayAvatarCache::Entry& entry) {
    const auto* failed = std::get_if<OverlayAvatarCache::Failed>(&entry);
    return failed ? failed->attempts : -1;
}

struct Clock {
    std::shared_ptr<std::atomic<double>> seconds = std::make_shared<std::atomic<double>>(1000);
    std::function<double()> function() const {
        return [s = seconds] { return s->load(); };
    }
};

}  // namespace

TEST(OverlayAvatarCache, UrlsAndEncoding) {
    auto cache = OverlayAvatarCache::create(overlay_test::device());
    EXPECT_EQ(cache->defaultAvatarURL("Ann Lee"), "http://127.0.0.1:3000/avatars/Ann%20Lee.jpg");
    EXPECT_EQ(OverlayAvatarCache::percentEncode("a-_.!~*'()Z9"), "a-_.!~*'()Z9");
    EXPECT_EQ(OverlayAvatarCache::percentEncode("Zoë/x"), "Zo%C3%AB%2Fx");
    for (const char* good : {"http://host/a.jpg", "HTTPS://cdn.example.com:8443/x?y=1", "http://u@h"})
        EXPECT_TRUE(OverlayAvatarCache::isFetchableURL(good)) << good;
    for (const char* bad : {"file:///etc/passwd", "ftp://host/a", "gopher://h", "http://", "http:///path",
                            "http://host/a b", "javascript:alert(1)", "", "//host/x"})
        EXPECT_FALSE(OverlayAvatarCache::isFetchableURL(bad)) << bad;
    EXPECT_FALSE(cache->avatarTexture("   \n"));
    EXPECT_FALSE(cache->entry(""));
}

TEST(OverlayAvatarCache, FetchesRetriesLatchesAndInvalidates) {
    TinyServer server;
    Clock clock;
    OverlayAvatarCache::Options options;
    options.baseURL = server.url("/avatars/");
    options.uptime = clock.function();
    auto cache = OverlayAvatarCache::create(overlay_test::device(), options);

    // Ready: the texture is served from memory afterwards; the same name with blanks shares it.
    EXPECT_FALSE(cache->avatarTexture(" Ann "));
    ASSERT_TRUE(std::holds_alternative<OverlayAvatarCache::Ready>(settled(*cache, "Ann")));
    auto texture = cache->avatarTexture("Ann");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 3u);
    EXPECT_EQ(cache->avatarTexture("Ann "), texture);

    // A caller URL of another scheme is never fetched: the backend endpoint is asked instead.
    EXPECT_FALSE(cache->avatarTexture("Bo", std::string("file:///etc/passwd")));
    EXPECT_TRUE(std::holds_alternative<OverlayAvatarCache::Ready>(settled(*cache, "Bo")));

    // 404: four fetches at least 20 s apart, then latched until AvatarUpdated.
    const std::string missing = server.url("/missing.jpg");
    cache->avatarTexture("Cy", missing);
    EXPECT_EQ(attemptsOf(settled(*cache, "Cy")), 1);
    const int before = server.requests();
    cache->avatarTexture("Cy", missing);  // too soon
    EXPECT_EQ(attemptsOf(*cache->entry("Cy")), 1);
    for (int attempt = 2; attempt <= 4; ++attempt) {
        *clock.seconds = *clock.seconds + 20;
        cache->avatarTexture("Cy", missing);
        EXPECT_EQ(attemptsOf(settled(*cache, "Cy")), attempt);
    }
    *clock.seconds = *clock.seconds + 100;
    cache->avatarTexture("Cy", missing);
    EXPECT_EQ(attemptsOf(*cache->entry("Cy")), 4);
    EXPECT_EQ(server.requests() - before, 3);

    // AvatarUpdated in any letter case drops the player's entries; the next lookup starts over.
    cache->avatarTexture("cy", missing);
    settled(*cache, "cy");
    platform::observe::NotificationCenter::defaultCenter().post(
        "AvatarUpdated", nullptr, {{"playerName", std::any(std::string(" CY "))}});
    EXPECT_FALSE(cache->entry("Cy"));
    EXPECT_FALSE(cache->entry("cy"));
    cache->avatarTexture("Cy", missing);
    EXPECT_EQ(attemptsOf(settled(*cache, "Cy")), 1);
}

TEST(OverlayAvatarCache, RefusesTooLargeAndTooSlow) {
    TinyServer server;
    OverlayAvatarCache::Options options;
    options.baseURL = server.url("/avatars/");
    options.maxBodyBytes = 16 * 1024;
    options.idleTimeout = std::chrono::milliseconds(300);
    options.totalTimeout = std::chrono::milliseconds(500);
    auto cache = OverlayAvatarCache::create(overlay_test::device(), options);

    cache->avatarTexture("Big", server.url("/big"));
    cache->avatarTexture("Huge", server.url("/huge.png"));
    cache->avatarTexture("Slow", server.url("/slow"));
    for (const char* name : {"Big", "Huge", "Slow"}) EXPECT_EQ(attemptsOf(settled(*cache, name)), 1) << name;
    EXPECT_FALSE(cache->avatarTexture("Huge", server.url("/huge.png")));
}
