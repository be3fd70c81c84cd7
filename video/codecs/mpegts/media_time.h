#pragma once
// A rational media time: a signed 64-bit value over a signed 32-bit timescale
// (ticks per second). Differences and comparisons are exact; a timescale
// below 1 marks an invalid time.
#include <cstdint>
#include <optional>

namespace video {

struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
        return MediaTime{value, timescale};
    }
    constexpr bool isValid() const { return timescale >= 1; }

    // Exact comparison of two valid times: negative, zero or positive.
    friend constexpr int compare(MediaTime a, MediaTime b) {
        const __int128 lhs = static_cast<__int128>(a.value) * b.timescale;
        const __int128 rhs = static_cast<__int128>(b.value) * a.timescale;
        return lhs < rhs ? -1 : (lhs > rhs ? 1 : 0);
    }

    // (a - b) in ticks of `rate` per second, truncated toward zero; exact for
    // any pair of valid times (the products are taken in 128 bits). Absent
    // when either time is invalid or the result does not fit in 64 bits.
    friend constexpr std::optional<std::int64_t> differenceInTicks(MediaTime a, MediaTime b,
                                                                  std::int64_t rate) {
        if (!a.isValid() || !b.isValid()) return std::nullopt;
        const __int128 numerator = (static_cast<__int128>(a.value) * b.timescale -
                                    static_cast<__int128>(b.value) * a.timescale) * rate;
        const __int128 denominator = static_cast<__int128>(a.timescale) * b.timescale;
        const __int128 ticks = numerator / denominator;
        if (ticks > INT64_MAX || ticks < INT64_MIN) return std::nullopt;
        return static_cast<std::int64_t>(ticks);
    }
};

}  // namespace video
