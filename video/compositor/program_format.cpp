// The program format rules (resolution and frame rate, resolved once and
// cached), the overlay fingerprint and the full-screen broadcast screens.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "core/game/game_state_manager.h"
#include "core/services/log.h"
#include "core/services/machine_facts.h"
#include "core/services/self_test_run.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/main_queue.h"
#include "selftests/phone_program_room/show_simulator_resolution_override.h"
#include "video/compositor/program_resolution.h"
#include "video/compositor/video_compositor.h"
#include "video/planning/machine_frame_rate.h"

namespace {

struct ProgramFormatCache {
    std::mutex lock;  // programFormatLock: guards the three fields
    std::optional<VideoCompositor::Resolution> resolution;
    std::optional<int> frameRate;
    std::string settingMirror = "1920x1080";
};

ProgramFormatCache& formatCache() {
    static ProgramFormatCache cache;
    return cache;
}

// A whole number for a fingerprint; non-finite or out-of-range values get a
// fixed marker instead of undefined conversion.
std::string wholeNumber(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return "nan";
    return std::to_string(static_cast<long long>(value));
}

}  // namespace

namespace video {

std::optional<ProgramResolution> parseProgramResolution(std::string_view text) {
    if (text == "1280x720" || text == "720p") return ProgramResolution{1280, 720};
    if (text == "1920x1080" || text == "1080p") return ProgramResolution{1920, 1080};
    if (text == "3840x2160" || text == "2160p" || text == "4k" || text == "4K") return ProgramResolution{3840, 2160};
    return std::nullopt;
}

ProgramResolution resolveProgramResolution() {
    const auto r = VideoCompositor::programResolution();
    return {r.width, r.height};
}

}  // namespace video

std::string VideoCompositor::configuredBroadcastResolution() {
    // The configuration store keeps the mirror current on every write, so
    // every thread reads the same value here.
    auto& cache = formatCache();
    std::lock_guard guard(cache.lock);
    return cache.settingMirror;
}

void VideoCompositor::setBroadcastResolutionSettingMirror(const std::string& value) {
    auto& cache = formatCache();
    std::lock_guard guard(cache.lock);
    cache.settingMirror = value;
}

VideoCompositor::Resolution VideoCompositor::resolveProgramResolution(bool log) {
    if (isSelfTestRun()) {
        if (const char* env = std::getenv("FC_PROGRAM_RESOLUTION")) {
            const std::string value = env;
            if (value == "1280x720") return {1280, 720};
            if (value == "3840x2160") return {3840, 2160};
            return {1920, 1080};
        }
    }
    const std::string config = configuredBroadcastResolution();
    std::optional<std::string> override = showSimulatorResolutionOverride();
    if (!override) override = platform::UserDefaults::standard().string("ProgramResolutionOverride");
    Resolution result = (override && *override == "3840x2160") ? Resolution{3840, 2160}
                        : config == "1280x720"                 ? Resolution{1280, 720}
                                                               : Resolution{1920, 1080};
    if (log && (override || result.width >= 3840))
        Log::write(Log::video,
                   "[VideoCompositor] program " + std::to_string(result.width) + "x" + std::to_string(result.height) +
                       " (config=" + config + ", ProgramResolutionOverride=" + override.value_or("none") + ")",
                   Log::Level::info);
    return result;
}

VideoCompositor::Resolution VideoCompositor::programResolution() {
    auto& cache = formatCache();
    {
        std::lock_guard guard(cache.lock);
        if (cache.resolution) return *cache.resolution;
    }
    const Resolution resolved = resolveProgramResolution(true);
    std::lock_guard guard(cache.lock);
    if (!cache.resolution) cache.resolution = resolved;
    return *cache.resolution;
}

int VideoCompositor::resolveProgramFrameRate(int width, bool log) {
    auto& defaults = platform::UserDefaults::standard();
    std::optional<std::string> retired;
    if (log) {
        if (auto value = defaults.object("BroadcastFPS")) {
            if (auto n = defaults.integer("BroadcastFPS")) retired = std::to_string(*n);
            else if (auto s = defaults.string("BroadcastFPS")) retired = *s;
            else retired = "?";
            defaults.remove("BroadcastFPS");
        }
    }
    const std::int64_t overrideFps = defaults.integer("BroadcastFPSOverride").value_or(0);
    const int machine = video::machineFrameRate(machineProcessorName(), machineMemoryGB(), overrideFps);
    const int result = (overrideFps == 30 || overrideFps == 60) ? static_cast<int>(overrideFps)
                       : width < 3840                           ? machine
                                                                : 30;
    if (log)
        Log::write(Log::video,
                   "[VideoCompositor] broadcastFPS resolved to " + std::to_string(result) + " (override=" +
                       (overrideFps == 0 ? std::string("none") : std::to_string(overrideFps)) +
                       ", retired BroadcastFPS=" + retired.value_or("none") + ", mem=" +
                       std::to_string(static_cast<long long>(machineMemoryGB())) + "GB, chip=" + machineProcessorName() +
                       ")",
                   Log::Level::info);
    return result;
}

int VideoCompositor::programFrameRate() {
    const int width = programResolution().width;
    auto& cache = formatCache();
    {
        std::lock_guard guard(cache.lock);
        if (cache.frameRate) return *cache.frameRate;
    }
    const int resolved = resolveProgramFrameRate(width, true);
    std::lock_guard guard(cache.lock);
    if (!cache.frameRate) cache.frameRate = resolved;
    return *cache.frameRate;
}

void VideoCompositor::resetProgramFormatCacheForTesting() {
    auto& cache = formatCache();
    std::lock_guard guard(cache.lock);
    cache.resolution.reset();
    cache.frameRate.reset();
}

// Used by the format switch: the new format goes in, the rate is resolved again.
void storeProgramFormatAfterSwitch(VideoCompositor::Resolution resolution) {
    auto& cache = formatCache();
    std::lock_guard guard(cache.lock);
    cache.resolution = resolution;
    cache.frameRate.reset();
}

std::string VideoCompositor::seatFingerprint(const Seat& seat) {
    std::string cards;
    if (seat.cards)
        for (const auto& card : *seat.cards) cards += card;
    return std::to_string(seat.seatId) + ":" + seat.name.value_or("") + ":" + cards + ":" +
           (seat.inHand.value_or(false) ? "true" : "false") + ":" +
           (seat.winPercentage ? wholeNumber(*seat.winPercentage) : std::string("-1")) + ":" +
           (seat.stack ? wholeNumber(*seat.stack) : std::string("0")) + ":" + seat.lastAction.value_or("") + ":" +
           seat.position.value_or("");
}

std::string VideoCompositor::overlayFingerprint(const GameStateManager& game) {
    auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    std::string s = game.street.get() + ":" + wholeNumber(game.pot.get()) + ":";
    for (const auto& card : game.board.get()) s += card;
    s += ":" + flag(game.showLeaderboard.get()) + ":" + flag(game.showVpip.get()) + ":" +
         flag(game.showStartingSoon.get()) + ":" + flag(game.isPlayingIntro.get()) + ":" +
         flag(game.isPlayingOutro.get()) + ":" + flag(game.showEndingSoon.get()) + ":";
    bool first = true;
    for (const auto& v : game.vpipData.get()) {
        if (!first) s += ",";
        first = false;
        const long long pct = v.handsPlayed > 0 ? static_cast<long long>(static_cast<double>(v.vpipHands) /
                                                                           static_cast<double>(v.handsPlayed) * 100)
                                                : 0;
        s += v.name + ":" + std::to_string(pct);
    }
    auto profits = game.playerProfitEntries.get();
    std::stable_sort(profits.begin(), profits.end(), [](const auto& a, const auto& b) { return a.profit > b.profit; });
    if (profits.size() > 10) profits.resize(10);
    s += ":";
    first = true;
    for (const auto& p : profits) {
        if (!first) s += ",";
        first = false;
        s += p.name + ":" + wholeNumber(p.profit);
    }
    s += ":" + wholeNumber(game.currentBet.get()) + ":" + std::to_string(game.actionOn.get().value_or(-1)) + ":";
    // The active graphic style arrives with the style manager; one style so far.
    s += "Classic:";
    first = true;
    for (const auto& c : game.visiblePlayerCards.get()) {
        if (!first) s += ",";
        first = false;
        const long long hands = c.stats && c.stats->handsPlayed ? *c.stats->handsPlayed : -1;
        s += std::to_string(c.seatId) + "/" + std::to_string(hands) + "/" + wholeNumber(c.sessionPnl.value_or(0));
    }
    s += ":";
    first = true;
    for (const auto& seat : game.seats.get()) {
        if (!first) s += "|";
        first = false;
        s += seatFingerprint(seat);
    }
    return s;
}
