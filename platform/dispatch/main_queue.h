#pragma once
// The main queue's driver. The application runs it from its event loop; tests
// pump it by hand. The thread that drives it is the main thread.
#include <functional>

#include "platform/dispatch/clock.h"

namespace platform::dispatch {

class MainQueue {
public:
    // Runs every item queued on the main queue, including items that those
    // items queue, until none is left. Returns how many ran.
    static int drain();
    // Pumps until the predicate holds or the (real) time-out passes.
    static bool runUntil(const std::function<bool()>& done, Duration timeout);
    // Pumps until quit() is called.
    static void run();
    static void quit();

    // Called (from any thread) whenever work is queued on the main queue, so
    // a foreign event loop can schedule a drain. Pass nullptr to remove.
    static void setWakeHandler(std::function<void()> wake);

    // Makes the calling thread the main thread without pumping.
    static void adoptCurrentThread();
};

// True on the thread that drives the main queue.
bool isMainThread();

}  // namespace platform::dispatch
