#pragma once
// Media time in microseconds, within the range of the wire integers.
#include <cstdint>
#include <string>

#include "transport/rez-adu/result.h"

namespace rez_adu::model::time {

struct TimeOverflow {
    std::string text() const { return "time overflow"; }
    bool operator==(const TimeOverflow&) const = default;
};

class Time {
public:
    static constexpr uint64_t MAX = 4611686018427387903ull;  // 2^62 - 1
    static Result<Time, TimeOverflow> from_micros(uint64_t us);
    // ticks * 1e6 / timescale, rounded down; a timescale of 0 overflows.
    static Result<Time, TimeOverflow> from_scale(uint64_t ticks, uint64_t timescale);
    static Result<Time, TimeOverflow> try_add(Time a, Time b);
    static Result<Time, TimeOverflow> try_sub(Time a, Time b);
    uint64_t as_micros() const { return us_; }
    auto operator<=>(const Time&) const = default;

private:
    uint64_t us_ = 0;
};

}  // namespace rez_adu::model::time
