#include "transport/rez-adu/model/origin_id.h"

#include <algorithm>
#include <random>

namespace rez_adu::model::origin {

Origin Origin::random() {
    thread_local std::mt19937_64 gen = [] {
        std::random_device dev;  // getrandom(2) on Linux
        std::seed_seq seq{dev(), dev(), dev(), dev(), dev(), dev(), dev(), dev()};
        return std::mt19937_64(seq);
    }();
    std::uniform_int_distribution<uint64_t> dist(1, (uint64_t{1} << 53) - 1);
    return Origin{dist(gen)};
}

Result<OriginList, TooManyOrigins> OriginList::try_from(std::vector<Origin> list) {
    if (list.size() > kMax) return Err{TooManyOrigins{}};
    OriginList out;
    out.hops_ = std::move(list);
    return out;
}

Result<void, TooManyOrigins> OriginList::push(Origin o) {
    if (hops_.size() >= kMax) return Err{TooManyOrigins{}};
    hops_.push_back(o);
    return {};
}

bool OriginList::contains(Origin o) const { return std::find(hops_.begin(), hops_.end(), o) != hops_.end(); }

}  // namespace rez_adu::model::origin
