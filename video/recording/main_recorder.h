#pragma once
// The program recorder. Only its recording flag exists so far.
#include "platform/observe/published.h"

namespace video {

class MainRecorder {
public:
    static MainRecorder& shared();

    // True while the program is being recorded.
    platform::observe::Published<bool> isRecording{false};
};

}  // namespace video
