#include "audio/engine/program_lead.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/defaults/user_defaults.h"

namespace audio {
namespace {
std::mutex leadLock;  // guards the three fields below
bool loaded = false;
std::optional<double> overrideSeconds;
std::optional<bool> remoteCommentary;

void loadLocked() {
    if (loaded) return;
    loaded = true;
    overrideSeconds = parseProgramLead(std::getenv("FC_PROGRAM_LEAD_SEC"));
}

bool remoteCommentaryLocked() {
    if (!remoteCommentary) {
        remoteCommentary = platform::UserDefaults::standard().boolean(
            "feltcast.remoteCommentary.enabled").value_or(false);
    }
    return *remoteCommentary;
}
}  // namespace

std::optional<double> parseProgramLead(const char* text) {
    if (!text || !*text || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
    const char* end = text + std::strlen(text);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return std::clamp(value, 0.0, 5.0);
}

std::optional<double> programLeadOverride() {
    std::lock_guard lock(leadLock);
    loadLocked();
    return overrideSeconds;
}

double programLeadSeconds() {
    std::lock_guard lock(leadLock);
    loadLocked();
    if (overrideSeconds) return *overrideSeconds;
    return remoteCommentaryLocked() ? 2.5 : 0.0;
}

bool programLeadInEffect() {
    std::lock_guard lock(leadLock);
    loadLocked();
    if (overrideSeconds) return *overrideSeconds > 0.005;
    return remoteCommentaryLocked();
}

void setProgramLeadRemoteCommentary(bool enabled) {
    std::lock_guard lock(leadLock);
    remoteCommentary = enabled;
}

namespace testing {
void resetProgramLead() {
    std::lock_guard lock(leadLock);
    loaded = false;
    overrideSeconds.reset();
    remoteCommentary.reset();
}
}  // namespace testing

}  // namespace audio
