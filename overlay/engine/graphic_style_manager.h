#pragma once
// The run-wide switch that turns the native overlay off after it failed in
// this run (never persisted; the next launch tries again).
#include <atomic>

class GraphicStyleManager {
public:
    static GraphicStyleManager& shared();
    std::atomic<bool> nativeOverlaySessionDisabled{false};
};
