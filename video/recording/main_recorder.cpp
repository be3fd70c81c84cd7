#include "video/recording/main_recorder.h"

namespace video {

MainRecorder& MainRecorder::shared() {
    static MainRecorder instance;
    return instance;
}

}  // namespace video
