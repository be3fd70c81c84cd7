#pragma once
// Money amounts written short for labels: 25, 12.50, 1.2K, 3K, 999.9K, 1M, 2.5M.
// No currency symbol; a negative amount keeps its sign.
#include <string>

std::string formatAmountCompact(double amount);
