#include "video/planning/broadcast_status_monitor.h"

namespace video {

BroadcastStatusMonitor& BroadcastStatusMonitor::shared() {
    static BroadcastStatusMonitor instance;
    return instance;
}

}  // namespace video
