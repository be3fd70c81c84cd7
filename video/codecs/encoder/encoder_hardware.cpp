#include "video/codecs/encoder/encoder_hardware.h"

#include <map>
#include <mutex>

#include "core/services/log.h"
#include "video/codecs/encoder/video_compression_session.h"

namespace video {
namespace {
std::mutex stateLock;  // guards state
std::map<EncoderHardware::Role, bool> state;
}  // namespace

std::string_view EncoderHardware::name(Role role) { return role == Role::stream ? "stream" : "booth"; }

std::optional<EncoderHardware::Role> EncoderHardware::roleFrom(std::string_view text) {
    if (text == "stream") return Role::stream;
    if (text == "booth") return Role::booth;
    return std::nullopt;
}

void EncoderHardware::report(const VideoCompressionSession& session, Role role, const std::string& label) {
    const auto hardware = session.usingHardwareAcceleratedVideoEncoder();
    report(hardware, hardware ? 0 : -12900 /* property not supported */, role, label);
}

void EncoderHardware::report(std::optional<bool> usingHardware, int status, Role role, const std::string& label) {
    {
        std::lock_guard lock(stateLock);
        if (usingHardware) state[role] = *usingHardware;
        else state.erase(role);
    }
    const std::string prefix = " ENC   │ " + std::string(name(role));
    if (usingHardware && *usingHardware) {
        Log::write(Log::video, prefix + " encoder: HARDWARE (" + label + ")", Log::Level::info);
    } else if (usingHardware) {
        Log::write(Log::video,
                   prefix + " encoder: SOFTWARE (" + label +
                       ") — the media engine refused a session; this costs CPU for the whole stream",
                   Log::Level::warning);
    } else {
        Log::write(Log::video,
                   prefix + " encoder: hardware state unknown (VT status " + std::to_string(status) + ", " + label + ")",
                   Log::Level::warning);
    }
}

void EncoderHardware::forget(Role role) {
    std::lock_guard lock(stateLock);
    state.erase(role);
}

std::string EncoderHardware::summary() {
    std::lock_guard lock(stateLock);
    std::string out;
    for (Role role : {Role::stream, Role::booth}) {
        auto it = state.find(role);
        if (it == state.end()) continue;
        if (!out.empty()) out += ' ';
        out += std::string(name(role)) + (it->second ? "=hw" : "=sw");
    }
    return out.empty() ? "-" : out;
}

}  // namespace video
