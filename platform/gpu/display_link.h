#pragma once
// The display-rate clock (the stand-in for CVDisplayLink): a thread that
// calls its output callback once per refresh of the (virtual) display, 60
// times a second. A sleeping display stops the callbacks, as a real display
// link stops while the screen sleeps; tests switch the display's state.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/result.h"

namespace platform::gpu {

class DisplayLink {
public:
    // Core Video's result codes.
    static constexpr int32_t success = 0;
    static constexpr int32_t invalidDisplay = -6661;
    static constexpr int32_t invalidArgument = -6661 + 1;

    static Result<std::unique_ptr<DisplayLink>, int32_t> createWithActiveDisplays();
    ~DisplayLink();  // stops

    int32_t setOutputCallback(std::function<void()> callback);
    int32_t start();
    int32_t stop();
    bool isRunning() const;
    double refreshPeriodSeconds() const { return 1.0 / 60.0; }

    // The virtual display, process-wide. Sleeping: links keep running but
    // deliver no frames. Absent: no link can be made.
    static void setDisplaySleeping(bool sleeping);
    static void setDisplayPresent(bool present);

private:
    DisplayLink() = default;
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::function<void()> callback_;
    bool running_ = false;
    std::thread thread_;
};

}  // namespace platform::gpu
