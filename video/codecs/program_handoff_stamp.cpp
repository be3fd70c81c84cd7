#include "video/codecs/program_handoff_stamp.h"

namespace video {

ProgramHandoffStamp& ProgramHandoffStamp::shared() {
    static ProgramHandoffStamp instance;
    return instance;
}

void ProgramHandoffStamp::stamp(platform::dispatch::TimePoint at) {
    std::lock_guard guard(lock_);
    reading_.lastSend = at;
    reading_.noSendYet = false;
}

ProgramHandoffStamp::Reading ProgramHandoffStamp::read() const {
    std::lock_guard guard(lock_);
    return reading_;
}

void ProgramHandoffStamp::resetForTesting() {
    std::lock_guard guard(lock_);
    reading_ = Reading{};
}

}  // namespace video
