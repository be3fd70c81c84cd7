#pragma once
// The wired or LAN phone's scene client as the program compositor uses it:
// the decoded frames meant for compositing (the parser's compositing hook),
// the receive queue its data and callbacks run on, and the capture times of
// received frames. The connection itself arrives with the wired phones.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/observe/published.h"

namespace platform::surface {
class Surface;
}

class NativeStreamClient {
public:
    using Frame = std::shared_ptr<platform::surface::Surface>;
    using FrameHook = std::function<void(const Frame&)>;

    explicit NativeStreamClient(platform::dispatch::DispatchQueue receiveQueue) : receiveQueue(std::move(receiveQueue)) {}

    const platform::dispatch::DispatchQueue receiveQueue;

    // The connection to the phone is up (main thread).
    platform::observe::Published<bool> isConnected{false};
    // Data arrived from the phone at `atSeconds` (the dispatch clock); a
    // whole frame also counts towards frameCount.
    void noteDataReceived(double atSeconds, bool wholeFrame);
    std::int64_t frameCount() const;
    std::optional<double> lastDataReceivedTime() const;

    // The parser's `onFrameForCompositing`: setting it installs a consumer,
    // clearing it stops delivery at once.
    void setFrameHook(FrameHook hook);
    bool hasFrameHook() const;
    // One decoded frame from the parser's decode callback.
    void deliverFrame(const Frame& frame);

    void pushPendingCaptureTime(double seconds);
    // Removes and returns the oldest capture time, or none.
    std::optional<double> popOldestCaptureTime();

private:
    mutable std::mutex lock_;  // guards every field below
    FrameHook hook_;
    std::deque<double> pendingCaptureTimes_;
    std::int64_t frameCount_ = 0;
    std::optional<double> lastDataReceivedTime_;
};
