#include "overlay/engine/format_amount.h"

#include <cmath>
#include <cstdio>

namespace {

std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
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
    const char* whole = nullptr;
    const char* tenth = nullptr;
    double x = 0;
    if (std::round(magnitude / 100.0) * 100.0 >= 999950.0) {
        x = v / 1'000'000.0, whole = "%.0fM", tenth = "%.1fM";
    } else if (magnitude >= 1000.0) {
        x = v / 1000.0, whole = "%.0fK", tenth = "%.1fK";
    } else {
        if (hasCents(cents)) return printf1("%.2f", v);
        if (magnitude == 0) return "0";  // no "-0" for a tiny negative amount
        return printf1("%.0f", v);
    }
    const double y = std::round(x * 10.0) / 10.0;
    return printf1(y == std::trunc(y) ? whole : tenth, y);
}

bool anyHasCents(std::span<const double> amounts) {
    for (double amount : amounts)
        if (amount > 0 && std::isfinite(amount) && hasCents(std::round(amount * 100.0))) return true;
    return false;
}
