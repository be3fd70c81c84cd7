#pragma once
// The end-of-night curtain as the animator remembers it from frame to frame.
struct FinalResultsCurtain {
    bool resultsUp = false;    // the final results are on screen
    bool nightOver = false;    // set by a payload, cleared by a hand without one
    bool observedAny = false;  // at least one frame has been seen
    friend bool operator==(const FinalResultsCurtain&, const FinalResultsCurtain&) = default;
};
