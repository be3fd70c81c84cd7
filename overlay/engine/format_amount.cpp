#include "overlay/engine/format_amount.h"

#include <cmath>
#include <cstdio>

namespace {

std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// One decimal of a scaled amount, halves away from zero, with its suffix.
std::string scaled(double cents, double centsPerTenth, const char* whole, const char* tenth) {
    double tenths = std::round(cents / centsPerTenth);
    double value = tenths / 10.0;
    return std::fmod(tenths, 10.0) == 0 ? printf1(whole, value) : printf1(tenth, value);
}

}  // namespace

std::string formatAmountCompact(double amount) {
    if (!std::isfinite(amount)) return "0";
    double cents = std::round(amount * 100.0);  // std::round rounds halves away from zero
    double magnitude = std::fabs(cents) / 100.0;
    if (magnitude >= 999950.0) return scaled(cents, 10'000'000.0, "%.0fM", "%.1fM");
    if (magnitude >= 1000.0) return scaled(cents, 10'000.0, "%.0fK", "%.1fK");
    if (cents == 0) return "0";
    if (std::fmod(cents, 100.0) == 0) return printf1("%.0f", cents / 100.0);
    return printf1("%.2f", cents / 100.0);
}
