#include <gtest/gtest.h>

#include <limits>

#include "overlay/cards/stats/chip_format.h"

namespace {

struct ChipsCase {
    double value;
    bool isSigned;
    const char* expected;
};

TEST(FormatChipsCompact, UnitsRoundingAndSigns) {
    const ChipsCase cases[] = {
        {999'949, false, "$999.9K"},  // just under the M threshold
        {999'950, false, "$1.0M"},    // never 1000.0K
        {10'000, false, "$10.0K"},
        {9'999.6, false, "$10,000"},  // rounded, then grouped
        {1'234, false, "$1,234"},
        {999, false, "$999"},
        {0.4, false, "$0.40"},        // a few cents still show
        {0.5, false, "$1"},
        {0, false, "$0"},
        {-1'500, true, "-$1,500"},
        {0, true, "+$0"},
        {2'500, true, "+$2,500"},
        {-2'500'000, false, "$2.5M"},  // unsigned drops the sign
        {1e15, false, "$1000000000.0M"},
        {std::numeric_limits<double>::quiet_NaN(), false, "$0"},
        {-std::numeric_limits<double>::infinity(), true, "+$0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatChipsCompact("$", c.value, c.isSigned), c.expected) << c.value << " signed " << c.isSigned;
    EXPECT_EQ(formatChipsCompact("", 123'456, false), "123.5K");
}

TEST(FormatBigBlinds, Table) {
    const std::pair<double, const char*> cases[] = {
        {0.05, "<0.1 BB"}, {0, "0 BB"},     {2.25, "2.3 BB"},  {9.96, "10 BB"}, {12.5, "13 BB"},
        {3, "3 BB"},       {0.1, "0.1 BB"}, {9.94, "9.9 BB"},  {-0.04, "0 BB"}, {-2.5, "-2.5 BB"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(formatBigBlinds(value), expected) << value;
    // An absurd stack is written in full, never through an overflowing integer.
    const std::string huge = formatBigBlinds(1e300);
    EXPECT_EQ(huge.substr(huge.size() - 3), " BB");
    EXPECT_EQ(huge.size(), 301u + 3u);
}

}  // namespace
