#pragma once
// Money amounts written short for labels: 25, 12.50, 1.2K, 3K, 999.9K, 1M, 2.5M.
// No currency symbol; a negative amount keeps its sign. Pure, any thread.
#include <span>
#include <string>

std::string formatAmountCompact(double amount);

// Whether any positive amount carries cents (so a column of amounts needs decimals).
bool anyHasCents(std::span<const double> amounts);
