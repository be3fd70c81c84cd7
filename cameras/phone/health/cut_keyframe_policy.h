#pragma once
// When to ask the program encoder for a keyframe after a cut: armed at the
// cut, it requests one on the new source's first delivered, unblended frame,
// and gives up when the source delivers nothing for 2.5 s (the encoder's own
// GOP then covers the cut). A value type owned by the output tick.
#include <optional>

struct CutKeyframePolicy {
    static constexpr double giveUpSeconds = 2.5;

    std::optional<double> armedAt;  // absolute seconds
    bool delivered = false;

    struct Decision {
        enum class Kind { none, request, gaveUp } kind = Kind::none;
        double secondsSinceCut = 0;  // with request
    };

    void arm(double now) {
        armedAt = now;
        delivered = false;
    }
    void noteDelivered() {
        if (armedAt) delivered = true;
    }
    bool isArmed() const { return armedAt.has_value(); }
    Decision decide(double now, bool dissolving) {
        if (!armedAt) return {};
        if (delivered && !dissolving) {
            Decision d{Decision::Kind::request, now - *armedAt};
            armedAt.reset();
            delivered = false;
            return d;
        }
        if (now - *armedAt > giveUpSeconds) {
            armedAt.reset();
            delivered = false;
            return {Decision::Kind::gaveUp, 0};
        }
        return {};
    }
};
