#pragma once
// A tiny program server for the stand-in engine's tests: the application's
// own program listener on a real loopback port, serving what a test hands it,
// and made-up program streams for byte-for-byte checks.
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_listener.h"

namespace backend_sim::testing {

using Bytes = std::vector<std::uint8_t>;

template <class F>
bool waitFor(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// The program listener of the application, serving what a test hands it.
class TinyProgramServer {
public:
    explicit TinyProgramServer(std::uint16_t port) : queue_("test.program-server") {
        auto listener = video::ProgramListener::create(port);
        if (!listener) return;
        listener_ = *listener;
        listener_->start(
            queue_, [](video::ProgramListener::State, std::error_code) {},
            [this](std::shared_ptr<video::ProgramConnection> connection) {
                connection->start(queue_, [](video::ProgramConnection::State, std::error_code) {});
                std::lock_guard lock(mutex_);
                connections_.push_back(std::move(connection));
            });
    }
    ~TinyProgramServer() {
        if (listener_) listener_->cancel();
        std::lock_guard lock(mutex_);
        for (auto& connection : connections_) connection->cancel();
    }
    bool listening() const { return listener_ != nullptr; }
    std::size_t connectionCount() {
        std::lock_guard lock(mutex_);
        return connections_.size();
    }
    // The n-th client (from 1), once it has connected.
    std::shared_ptr<video::ProgramConnection> client(std::size_t n) {
        if (!waitFor([&] { return connectionCount() >= n; })) return nullptr;
        std::lock_guard lock(mutex_);
        return connections_[n - 1];
    }
    // Sends `bytes` in pieces and waits until each went out; false on an error.
    static bool send(const std::shared_ptr<video::ProgramConnection>& client, const Bytes& bytes,
                     std::size_t piece = 7 * 188) {
        struct Progress {
            std::mutex mutex;
            std::condition_variable done;
            std::size_t pending = 0;
            bool failed = false;
        };
        auto progress = std::make_shared<Progress>();  // outlives a wait that gives up
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const auto end = std::min(bytes.size(), at + piece);
            {
                std::lock_guard lock(progress->mutex);
                ++progress->pending;
            }
            client->send(std::make_shared<const Bytes>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(end)),
                         [progress](std::optional<std::error_code> error) {
                             std::lock_guard lock(progress->mutex);
                             progress->failed |= error.has_value();
                             --progress->pending;
                             progress->done.notify_all();
                         });
        }
        std::unique_lock lock(progress->mutex);
        return progress->done.wait_for(lock, std::chrono::seconds(30), [&] { return progress->pending == 0; }) &&
               !progress->failed;
    }

private:
    platform::dispatch::DispatchQueue queue_;
    std::shared_ptr<video::ProgramListener> listener_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<video::ProgramConnection>> connections_;
};

// Muxed packets of made-up access units: enough for a byte-for-byte check.
inline Bytes syntheticProgram(int frames, unsigned seed) {
    std::mt19937 random(seed);
    video::MPEGTSMuxer muxer;
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        Bytes unit = {0, 0, 0, 1, static_cast<std::uint8_t>(i % 30 == 0 ? 0x65 : 0x41)};
        unit.resize(200 + random() % 5000);
        for (std::size_t b = 5; b < unit.size(); ++b) unit[b] = static_cast<std::uint8_t>(1 + random() % 255);
        const auto packets = muxer.muxVideo(unit, video::MediaTime::make(i * 3000, 90000), i % 30 == 0);
        out.insert(out.end(), packets.begin(), packets.end());
    }
    return out;
}

}  // namespace backend_sim::testing
