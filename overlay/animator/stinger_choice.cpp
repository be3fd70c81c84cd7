#include "overlay/animator/stinger_choice.h"

#include "core/services/log.h"
#include "overlay/animator/stinger_pacing.h"
#include "platform/defaults/user_defaults.h"

namespace {
constexpr double kBombPotRun = 2700;        // bomb pots dealt within 45 minutes share one supernova
constexpr double kSupernovaSpacing = 600;   // at most one supernova every 10 minutes

bool supernovaDue(const StingerPacing::Record& r, double now) {
    if (r.lastHandStart && now - *r.lastHandStart < kBombPotRun && r.lastHandWasBombPot) return false;
    if (r.lastSupernova && now - *r.lastSupernova < kSupernovaSpacing) return false;
    return true;
}
}  // namespace

StingerChoiceServices StingerChoiceServices::shared() {
    StingerChoiceServices s;
    s.pacing = &StingerPacing::shared();
    s.clips = &StingerClips::shared();
    s.bombPotSupernova = [] { return bombPotSupernovaEnabled(); };
    s.sportsTransitions = [] {
        return platform::UserDefaults::standard().boolean("SportsTransitions").value_or(false);
    };
    s.log = [](const std::string& line) { Log::write(Log::general, line); };
    return s;
}

std::optional<StingerKind> chooseStinger(bool live, bool bombPot, bool sports, double now,
                                         const StingerChoiceServices& services) {
    auto& clips = *services.clips;
    if (sports) return clips.pick(live ? StingerClips::Toward::live : StingerClips::Toward::breakScreen);
    if (live && bombPot && services.bombPotSupernova()) {
        // read() holds the pacing lock only while it copies the record.
        if (supernovaDue(services.pacing->read(), now)) {
            if (clips.isReady(StingerKind::supernova)) return StingerKind::supernova;
            services.log("[NativeOverlay] [Stinger] supernova not ready at the bomb pot's deal \u2014 playing the "
                         "usual transition");
        }
    }
    if (services.sportsTransitions()) {
        const StingerKind kind = live ? StingerKind::wipe : StingerKind::signature;
        if (clips.isReady(kind)) return kind;
        services.log("[NativeOverlay] [Stinger] " + std::string(stingerName(kind)) +
                     " not ready at the boundary \u2014 playing the band");
    }
    return std::nullopt;
}
