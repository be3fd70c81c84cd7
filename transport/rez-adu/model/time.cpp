#include "transport/rez-adu/model/time.h"

namespace rez_adu::model::time {

Result<Time, TimeOverflow> Time::from_micros(uint64_t us) {
    if (us > MAX) return Err{TimeOverflow{}};
    Time t;
    t.us_ = us;
    return t;
}

Result<Time, TimeOverflow> Time::from_scale(uint64_t ticks, uint64_t timescale) {
    if (timescale == 0) return Err{TimeOverflow{}};
    unsigned __int128 q = static_cast<unsigned __int128>(ticks) * 1000000u / timescale;
    if (q > MAX) return Err{TimeOverflow{}};
    return from_micros(static_cast<uint64_t>(q));
}

Result<Time, TimeOverflow> Time::try_add(Time a, Time b) {
    uint64_t sum = a.us_ + b.us_;
    if (sum < a.us_) return Err{TimeOverflow{}};
    return from_micros(sum);
}

Result<Time, TimeOverflow> Time::try_sub(Time a, Time b) {
    if (b.us_ > a.us_) return Err{TimeOverflow{}};
    return from_micros(a.us_ - b.us_);
}

}  // namespace rez_adu::model::time
