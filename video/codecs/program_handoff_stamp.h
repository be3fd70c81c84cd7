#pragma once
// When the program encoder last handed MPEG-TS bytes to its local stream
// client. The encoder stamps every completed send from its network thread;
// the backend liveness check reads the stamp to tell a hung engine that still
// carries the stream from one that does not.
#include <mutex>

#include "platform/dispatch/clock.h"

namespace video {

class ProgramHandoffStamp {
public:
    struct Reading {
        platform::dispatch::TimePoint lastSend{};
        bool noSendYet = true;  // no send has completed in this run
    };

    static ProgramHandoffStamp& shared();

    // Called by the encoder after each completed send.
    void stamp(platform::dispatch::TimePoint at);
    // Both values, read together.
    Reading read() const;

    // For tests: back to the state at process start.
    void resetForTesting();

private:
    mutable std::mutex lock_;  // guards reading_
    Reading reading_;
};

}  // namespace video
