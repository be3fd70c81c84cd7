#pragma once
// Decides, frame by frame, when a phone camera's receiver should ask the
// phone for a keyframe and when the wait for one is over. A value type with
// no clock of its own: the caller passes the time (absolute seconds).
#include <cstdint>
#include <optional>
#include <variant>

namespace video {

class KeyframeRequestPolicy {
public:
    static constexpr double retryInterval = 1.0;
    static constexpr std::int64_t maxRequestsPerEpisode = 3;

    struct Request {
        std::int64_t attempt;  // 1 for the first request of the episode
        bool operator==(const Request&) const = default;
    };
    struct Resolved {
        double seconds;         // how long the picture took to come back, never negative
        std::int64_t requests;  // requests made in the episode
        bool operator==(const Resolved&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };
    using Decision = std::variant<Request, Resolved, None>;

    // One received frame: whether the decoder still waits for a keyframe.
    Decision noteFrame(bool awaitingKeyframe, double now);
    // Closes any open episode without a decision; the spacing from the last
    // request still holds.
    void reset();

    std::optional<double> episodeStartedAt() const { return episodeStartedAt_; }
    std::optional<double> lastRequestAt() const { return lastRequestAt_; }
    std::int64_t requestsThisEpisode() const { return requestsThisEpisode_; }

    bool operator==(const KeyframeRequestPolicy&) const = default;

private:
    std::optional<double> episodeStartedAt_;
    std::optional<double> lastRequestAt_;
    std::int64_t requestsThisEpisode_ = 0;
};

}  // namespace video
