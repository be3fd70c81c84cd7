#pragma once
// The stream delay mode's extra margin: while the mode is on, commands that
// change the picture wait this long so they land with the delayed stream.
#include <atomic>

class BroadcastDelayBuffer {
public:
    // 1.8 s while the delay mode is on, else 0. Any thread.
    static double delayModeExtraSeconds() { return delayModeOn().load() ? 1.8 : 0.0; }
    static void setDelayMode(bool on) { delayModeOn().store(on); }

private:
    static std::atomic<bool>& delayModeOn() {
        static std::atomic<bool> on{false};
        return on;
    }
};
