#pragma once
// Two small helpers of the stats cards: sizing a row of cards of different
// shapes so they look alike and fit, and paging through a list of keys.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One size per cell. A cell is (weight, aspect): how much of the row's length
// one unit of size takes, and how much extent it takes across. Cards are held
// to `largestSize` and `largestExtent`, brought within 1.4 × the smallest cap
// of one another, and shrunk by one factor when the row is longer than `room`.
std::vector<float> fitRowSizes(const std::vector<std::pair<float, float>>& cells, float largestSize, float room,
                               float largestExtent, float gap);

// The keys of page `page` for a rotation of `size`: from position size × page
// onwards, wrapping and skipping repeated keys; the first `size` keys on page
// 0 or when the list is no longer than `size`.
std::vector<std::string> rotatingWindow(const std::vector<std::string>& keys, std::int64_t size, std::int64_t page);
