#pragma once
// Runs body(0) .. body(count - 1) in parallel and returns once every call has
// returned. The calling thread takes part: indices are claimed one at a time
// by whichever thread is free, so the call completes even when no worker
// thread picks up the helpers it queued (a busy pool, or a caller that is
// itself pool work). Meant for splitting one frame's pixel work into bands;
// the body must not throw.
#include <functional>

namespace platform::dispatch {

// At most `maxThreads` threads (the caller included) run the calls; 1 runs
// them all on the caller.
void concurrentPerform(int count, int maxThreads, const std::function<void(int)>& body);

}  // namespace platform::dispatch
