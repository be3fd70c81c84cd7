#include "video/planning/machine_frame_rate.h"

namespace video {

int machineFrameRate(const std::string& processorName, double memoryGB, std::int64_t overrideFps) {
    if (overrideFps == 30 || overrideFps == 60) return static_cast<int>(overrideFps);
    if (memoryGB <= 8.5) return 30;
    if (processorName == "Apple M1" || processorName == "Apple M2") return 30;
    if (processorName.rfind("Intel", 0) == 0) return 30;
    return 60;
}

}  // namespace video
