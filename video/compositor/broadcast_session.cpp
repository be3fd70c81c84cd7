#include "video/compositor/broadcast_session.h"

namespace video {

BroadcastSession& BroadcastSession::shared() {
    static BroadcastSession instance;
    return instance;
}

}  // namespace video
