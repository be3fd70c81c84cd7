#include "video/codecs/keyframe/keyframe_request_policy.h"

namespace video {

KeyframeRequestPolicy::Decision KeyframeRequestPolicy::noteFrame(bool awaitingKeyframe,
                                                                 double now) {
    if (awaitingKeyframe) {
        if (!episodeStartedAt_) {
            episodeStartedAt_ = now;
            requestsThisEpisode_ = 0;
        } else if (requestsThisEpisode_ >= maxRequestsPerEpisode) {
            return None{};
        }
        // Written as "not below" so that a NaN difference allows the request.
        if (!lastRequestAt_ || !(now - *lastRequestAt_ < retryInterval)) {
            ++requestsThisEpisode_;
            lastRequestAt_ = now;
            return Request{requestsThisEpisode_};
        }
        return None{};
    }
    if (!episodeStartedAt_) return None{};
    const double elapsed = now - *episodeStartedAt_;
    const Resolved resolved{elapsed > 0 ? elapsed : 0.0, requestsThisEpisode_};
    episodeStartedAt_.reset();
    requestsThisEpisode_ = 0;
    return resolved;
}

void KeyframeRequestPolicy::reset() {
    episodeStartedAt_.reset();
    requestsThisEpisode_ = 0;
}

}  // namespace video
