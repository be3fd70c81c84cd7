#include "core/services/self_test_run.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace core {
namespace {

constexpr std::string_view kSelfTestVariables[] = {
    "FC_BRAND_STUDIO_SHOT",          "FC_PHONE_STREAM_CAPTURE_SELFTEST", "FC_NATIVE_SNAPSHOT",
    "FC_SPORTS_SHOWCASE",            "FC_CARD_CHECK_SHOT",               "FC_PLAYER_CLAIMS_SHOT",
    "FC_MANAGE_PHONES_SHOT",         "FC_PROGRAM_LEAD_SELFTEST",         "FC_SECOND_LOOK_SELFTEST",
    "FC_BH_BED_SELFTEST",            "FC_AUDIO_BUS_SELFTEST",            "FC_ROOM_NOISE_SELFTEST",
    "FC_AUDIO_BUS_SHOT",             "FC_TOAST_SHOT",                    "FC_MOQ_REAPER_SELFTEST",
    "FC_WS_FENCE_SELFTEST",          "FC_UI_THREAD_SELFTEST",            "FC_DIAG_BUNDLE_SELFTEST",
    "FC_LOG_ROLLOVER_SELFTEST",      "FC_MOQ_REAPER_STRESS",             "FC_SUITE_ENUM_DEMO",
    "FC_HAND_TRANSITION_AUDIO_SELFTEST", "FC_AUDIO_STRESS",              "FC_WIPE_FRAMES_SELFTEST",
    "FC_OVERLAY_PACING_SELFTEST",    "FC_BOOTH_TIMELINE_SELFTEST",       "FC_AUDIO_TIMELINE_SELFTEST",
    "FC_SHORTS_COMPOSITE_SELFTEST",  "FC_ACE_SELFTEST",                  "FC_DISPLAYLINK_FALLBACK_SELFTEST",
    "FC_PERF_TELEMETRY_SELFTEST",    "FC_SMALL_MAC_SELFTEST",            "FC_ENCODER_RETIRE_SELFTEST",
    "FC_REEL_AV_SELFTEST",           "FC_AD_BREAK_SELFTEST",             "FC_PICTURE_CONTROLS_SELFTEST",
    "FC_PICTURE_CONTROLS_SHOT",      "FC_IPHONE_APP_CARD_SHOT",          "FC_LENS_GESTURE_SELFTEST",
    "FC_FULLSCREEN_ESC_SELFTEST",    "FC_STARVED_LINK_SELFTEST",         "FC_STRANDED_SUB_SELFTEST",
    "FC_GLINT_ROLE_SELFTEST",        "FC_CAM_STARVED_SELFTEST",          "FC_DEAF_EVICT_SELFTEST",
    "FC_DISCOVERY_RESTART_SELFTEST", "FC_KEYFRAME_REQUEST_SELFTEST",     "FC_LAN_PIPELINE_SELFTEST",
    "FC_UPLOAD_PROBE_SELFTEST",      "FC_GLINT_GPU_SELFTEST",            "FC_GLINT_PLANES_SELFTEST",
    "FC_LAN_AUTH_SELFTEST",          "FC_FULLSCREEN_FROZEN_SELFTEST",    "FC_PHONE_BLACKOUT_SELFTEST",
    "FC_PICTURE_WATCH_SELFTEST",     "FC_MISREAD_AUDIT_SELFTEST",        "FC_WEBCAM_FRAMES_SELFTEST",
    "FC_USB_ROUTE_SELFTEST",         "FC_PTZ_SELFTEST",                  "FC_PTZ_DIRECTION_SELFTEST",
    "FC_PTZ_POSITION_SELFTEST",      "FC_USB_BRIDGE_PROBE",              "FC_BOOTH_HEARD_SELFTEST",
    "FC_BOOTH_INGEST_WATCH_SELFTEST", "FC_AVAILABILITY_CAP_SELFTEST",    "FC_FFI_MAIN_SELFTEST",
    "FC_DELAY_MODE_SELFTEST",        "FC_TELESTRATOR_SELFTEST",
};

constexpr std::string_view kPtzProbeArguments[] = {
    "-FCPTZPositionSelfTest", "-FCPTZHomeProbe", "-FCPTZLaunchProbe", "-FCPTZDirectionSelfTest"};

// The process's own arguments, NUL-separated in /proc/self/cmdline.
bool commandLineHasProbeArgument() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string_view> arguments;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.emplace_back(all.data() + start, end - start);
        start = end + 1;
    }
    return hasProbeArgument(arguments);
}

}  // namespace

std::span<const std::string_view> selfTestVariables() { return kSelfTestVariables; }
std::span<const std::string_view> ptzProbeArguments() { return kPtzProbeArguments; }

bool selfTestVariableSet() {
    for (auto name : kSelfTestVariables) {
        const char* value = std::getenv(std::string(name).c_str());
        if (value && *value) return true;
    }
    return false;
}

bool hasProbeArgument(std::span<const std::string_view> arguments) {
    for (auto argument : arguments)
        for (auto probe : kPtzProbeArguments)
            if (argument == probe) return true;
    return false;
}

bool isSelfTestRun() { return selfTestVariableSet() || commandLineHasProbeArgument(); }

}  // namespace core
