#pragma once
// The owner of config.json, as far as the game state and card reading use it
// so far: the table size, the between-hands look and the training-data
// switch, with config.json's defaults. Loading, saving and watching the file
// arrive with the configuration store.
#include <atomic>
#include <cstdint>

#include "platform/observe/published.h"

class ConfigManager {
public:
    static ConfigManager& shared();
    ConfigManager();

    platform::observe::Published<std::int64_t> tableSeats{10};
    platform::observe::Published<bool> betweenHandsBlurFeed{false};        // "betweenHands" / "blurFeed"
    platform::observe::Published<bool> betweenHandsMuteTableAudio{false};
    platform::observe::Published<bool> betweenHandsMusic{false};
    platform::observe::Published<float> betweenHandsMusicVolume{0.1f};
    platform::observe::Published<bool> betweenHandsBreakHighlights{false};  // "betweenHands" / "breakHighlights"
    platform::observe::Published<bool> featureTrainingDataCapture{true};    // "features" / "trainingDataCapture"

    // The process-wide copy of featureTrainingDataCapture, refreshed whenever
    // the setting is written; cheap to read on every snapshot.
    static bool trainingDataCaptureSwitch();

private:
    platform::observe::Cancellable trainingCopy_;
};
