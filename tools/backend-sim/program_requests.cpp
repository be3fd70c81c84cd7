#include "tools/backend-sim/program_requests.h"

namespace backend_sim {

std::string requestKeyframeMessage() { return R"({"type":"request_keyframe"})"; }

std::string streamCodecsMessage(int hevcKbps) {
    return R"({"type":"stream_codecs","hevc":true,"hevc_kbps":)" + std::to_string(hevcKbps) + "}";
}

}  // namespace backend_sim
