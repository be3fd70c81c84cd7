#include "video/planning/stream_tuning.h"

#include <array>
#include <mutex>

namespace video {
namespace {
std::mutex tuningLock;  // guards overrides
std::map<std::string, double> overrides;

const std::array<StreamTuning::Spec, 2> kTable = {{
    {"constant_rate", 0, 0, 1},
    {"hevc_youtube", 0, 0, 1},
}};
}  // namespace

std::map<std::string, double> StreamTuning::currentValues() {
    std::lock_guard lock(tuningLock);
    return overrides;
}

void StreamTuning::setOverrides(std::map<std::string, double> values) {
    std::lock_guard lock(tuningLock);
    overrides = std::move(values);
}

std::optional<StreamTuning::Spec> StreamTuning::spec(const std::string& name) {
    for (const auto& entry : kTable)
        if (entry.name == name) return entry;
    return std::nullopt;
}

}  // namespace video
