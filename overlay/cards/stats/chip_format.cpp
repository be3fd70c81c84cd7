#include "overlay/cards/stats/chip_format.h"

#include <charconv>
#include <cmath>

namespace {

// Fixed notation with `decimals` places, as printf's "%.Nf" in the C locale.
std::string fixed(double value, int decimals) {
    char buffer[400];  // wide enough for the largest finite double in fixed notation
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

// A whole, non-negative number with "," between groups of three digits. The
// overlay's figures are grouped the same way whatever the process locale is
// (a server's C locale has no grouping at all).
std::string grouped(double whole) {
    const std::string digits = fixed(whole, 0);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::string formatChipsCompact(std::string_view prefix, double value, bool isSigned) {
    if (!std::isfinite(value)) value = 0;
    const double a = std::fabs(value);

    std::string number;
    if (std::round(a / 100.0) * 100.0 >= 999'950.0) {
        number = fixed(a / 1'000'000.0, 1) + "M";  // 999,950 reads 1.0M, never 1000.0K
    } else if (a >= 10'000.0) {
        number = fixed(a / 1'000.0, 1) + "K";
    } else if (value != 0 && std::round(a) == 0) {
        number = fixed(a, 2);  // a few cents still show
    } else {
        number = grouped(std::round(a));
    }

    std::string text;
    if (isSigned) text += value < 0 ? "-" : "+";
    text += prefix;
    text += number;
    return text;
}

std::string formatBigBlinds(double value) {
    if (value >= 10) return fixed(std::round(value), 0) + " BB";
    if (value > 0 && value < 0.1) return "<0.1 BB";
    const double r = std::round(value * 10.0) / 10.0;
    if (r != std::trunc(r)) return fixed(r, 1) + " BB";
    return fixed(r == 0 ? 0.0 : r, 0) + " BB";  // no "-0" for a tiny negative stack
}
