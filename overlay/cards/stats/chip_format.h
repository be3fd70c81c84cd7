#pragma once
// How the stats cards and the seat HUD write chip amounts and stacks in big
// blinds. Pure functions, any thread.
#include <string>
#include <string_view>

// A chip amount written short: 1.2M from 999,950, 12.5K from 10,000, whole
// grouped numbers below that, two decimals for a non-zero amount under 0.5.
// With `isSigned`, "+" (zero or more) or "-" goes before the prefix. A value
// that is not finite is written as 0.
std::string formatChipsCompact(std::string_view prefix, double value, bool isSigned);

// A stack in big blinds: "<0.1 BB", one decimal below 10 when not whole, whole
// numbers from 10 on. The caller passes a finite value.
std::string formatBigBlinds(double value);
