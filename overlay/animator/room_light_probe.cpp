#include "overlay/animator/room_light_probe.h"

#include <cstdlib>
#include <cstring>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/surface/surface.h"

namespace overlay::animator {

namespace {
bool probeSwitchedOff() {
    static const bool off = [] {
        const char* value = std::getenv("FC_ROOM_PROBE_OFF");
        return value && std::strcmp(value, "1") == 0;
    }();
    return off;
}
}  // namespace

RoomLightProbe& RoomLightProbe::shared() {
    static RoomLightProbe probe;
    return probe;
}

void RoomLightProbe::probe(const std::shared_ptr<platform::surface::Surface>& frame, double now) {
    if (probeSwitchedOff() || !frame) return;
    {
        std::lock_guard guard(lock_);
        if (now - lastProbeAt_ < kIntervalSeconds) return;
        lastProbeAt_ = now;
        ++started_;
    }
    platform::dispatch::DispatchQueue::global().async([this, frame] {
        auto light = analyse(*frame);
        if (!light) return;
        std::lock_guard guard(lock_);
        latest_ = light;
    });
}

std::optional<RoomLight> RoomLightProbe::latest() const {
    std::lock_guard guard(lock_);
    return latest_;
}

int RoomLightProbe::started() const {
    std::lock_guard guard(lock_);
    return started_;
}

std::optional<RoomLight> RoomLightProbe::analyse(const platform::surface::Surface& frame) {
    if (frame.pixelFormat() != platform::surface::PixelFormat::bgra || frame.width() == 0 || frame.height() == 0)
        return std::nullopt;
    auto view = frame.front();
    const auto& plane = frame.plane(0);
    const uint8_t* data = frame.planeData(view, 0);
    // A 32 × 18 grid is plenty for the room's average light.
    constexpr uint32_t kColumns = 32, kRows = 18;
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (uint32_t j = 0; j < kRows; ++j) {
        uint32_t y = (2 * j + 1) * frame.height() / (2 * kRows);
        for (uint32_t i = 0; i < kColumns; ++i) {
            uint32_t x = (2 * i + 1) * frame.width() / (2 * kColumns);
            const uint8_t* p = data + size_t(y) * plane.bytesPerRow + size_t(x) * 4;
            sum[0] += p[2];
            sum[1] += p[1];
            sum[2] += p[0];
            ++count;
        }
    }
    RoomLight light;
    light.r = float(sum[0] / count / 255.0);
    light.g = float(sum[1] / count / 255.0);
    light.b = float(sum[2] / count / 255.0);
    light.level = 0.2126f * light.r + 0.7152f * light.g + 0.0722f * light.b;
    return light;
}

}  // namespace overlay::animator
