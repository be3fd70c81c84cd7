#include "overlay/engine/format_amount.h"

#include <charconv>
#include <cmath>

namespace {

// Fixed notation with `decimals` places and an optional unit letter. to_chars
// rounds exactly as printf does in the C locale, without its format parsing:
// amounts are formatted for every seat on every frame.
std::string fixed(double value, int decimals, char unit = 0) {
    char buffer[400];  // wide enough for the largest finite double in fixed notation
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    if (unit) *end++ = unit;
    return std::string(buffer, end);
}

// std::round rounds halves away from zero, as the amounts need.
bool hasCents(double cents) { return std::fmod(cents, 100.0) != 0; }

}  // namespace

std::string formatAmountCompact(double amount) {
    if (!std::isfinite(amount)) return "0";
    const double cents = std::round(std::fabs(amount) * 100.0);
    const double magnitude = cents / 100.0;
    const double v = amount < 0 ? -magnitude : magnitude;

    // Amounts from 999,950 read 1M, never 1000.0K.
    char unit = 0;
    double x = 0;
    if (std::round(magnitude / 100.0) * 100.0 >= 999950.0) {
        x = v / 1'000'000.0, unit = 'M';
    } else if (magnitude >= 1000.0) {
        x = v / 1000.0, unit = 'K';
    } else {
        if (hasCents(cents)) return fixed(v, 2);
        if (magnitude == 0) return "0";  // no "-0" for a tiny negative amount
        return fixed(v, 0);
    }
    const double y = std::round(x * 10.0) / 10.0;
    return fixed(y, y == std::trunc(y) ? 0 : 1, unit);
}

bool anyHasCents(std::span<const double> amounts) {
    for (double amount : amounts)
        if (amount > 0 && std::isfinite(amount) && hasCents(std::round(amount * 100.0))) return true;
    return false;
}
