#include "overlay/animator/stinger_pacing.h"

StingerPacing& StingerPacing::shared() {
    static StingerPacing pacing;
    return pacing;
}

StingerPacing::Record StingerPacing::read() const {
    std::lock_guard guard(lock_);
    return record_;
}

void StingerPacing::noteTransition(bool supernova, double now) {
    std::lock_guard guard(lock_);
    record_.supernovaStart = supernova ? now : 0;
    record_.notSupernova = !supernova;
}

void StingerPacing::noteHandStart(double now, bool bombPot, bool supernova) {
    std::lock_guard guard(lock_);
    record_.lastHandStart = now;
    record_.lastHandWasBombPot = bombPot;
    if (supernova) record_.lastSupernova = now;
}
