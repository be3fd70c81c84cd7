#include "overlay/animator/stinger_clips.h"

#include "platform/defaults/user_defaults.h"

std::string_view stingerName(StingerKind kind) {
    switch (kind) {
        case StingerKind::signature: return "signature";
        case StingerKind::wipe: return "wipe";
        case StingerKind::supernova: return "supernova";
        case StingerKind::shutter: return "shutter";
        case StingerKind::iris: return "iris";
        case StingerKind::cards: return "cards";
        case StingerKind::push: return "push";
    }
    return "";
}

StingerClips& StingerClips::shared() {
    static StingerClips clips;
    return clips;
}

bool StingerClips::isReady(StingerKind kind) const {
    std::lock_guard guard(lock_);
    return ready_.count(kind) > 0;
}

void StingerClips::setReady(StingerKind kind, bool ready) {
    std::lock_guard guard(lock_);
    if (ready) ready_.insert(kind);
    else ready_.erase(kind);
}

std::optional<StingerKind> StingerClips::pick(Toward toward) {
    std::lock_guard guard(lock_);
    auto& next = toward == Toward::breakScreen ? nextBreak_ : nextDeal_;
    const StingerKind first = toward == Toward::breakScreen ? StingerKind::shutter : StingerKind::iris;
    const StingerKind second = toward == Toward::breakScreen ? StingerKind::push : StingerKind::cards;
    const StingerKind kind = next.value_or(first);
    if (!ready_.count(kind)) return std::nullopt;
    next = kind == first ? second : first;
    return kind;
}

bool bombPotSupernovaEnabled() {
    const auto value = platform::UserDefaults::standard().object("BombPotSupernova");
    if (!value) return true;
    if (const bool* b = value->boolean()) return *b;
    return true;
}
