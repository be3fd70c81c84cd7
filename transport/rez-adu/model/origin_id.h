#pragma once
// Origin identities and the hop lists broadcasts carry.
#include <cstdint>
#include <string>
#include <vector>

#include "transport/rez-adu/result.h"

namespace rez_adu::model::origin {

class OriginProducer;

struct Origin {
    uint64_t id = 0;
    // Uniform in [1, 2^53) from a per-thread, randomly seeded generator.
    static Origin random();
    // A producer over a new, empty origin tree owned by this origin.
    OriginProducer produce() const;
    std::string text() const { return std::to_string(id); }
    std::string debug() const { return "Origin { id: " + std::to_string(id) + " }"; }
    bool operator==(const Origin&) const = default;
};

struct TooManyOrigins {
    std::string text() const { return "too many origins (max 32)"; }
};

class OriginList {
public:
    static constexpr size_t kMax = 32;
    OriginList() = default;
    static Result<OriginList, TooManyOrigins> try_from(std::vector<Origin> list);
    Result<void, TooManyOrigins> push(Origin o);
    bool contains(Origin o) const;
    size_t size() const { return hops_.size(); }
    const std::vector<Origin>& hops() const { return hops_; }
    bool operator==(const OriginList&) const = default;

private:
    std::vector<Origin> hops_;
};

}  // namespace rez_adu::model::origin
