#pragma once
// Finds the Annex-B start codes (00 00 01 and 00 00 00 01) of a byte buffer.
// Ordinary slice data is crossed three bytes at a time: when the third byte
// of a window is 2 or more, no start code can begin in that window.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace video::annexb {

struct StartCode {
    std::size_t position;  // of the first zero byte
    std::size_t length;    // 3 or 4
};

// Appends every start code that begins at `from` or later and lies wholly
// before the last byte (a code in the last three bytes is found once more
// bytes have arrived).
void findStartCodes(std::span<const std::uint8_t> buffer, std::size_t from,
                    std::vector<StartCode>& out);

}  // namespace video::annexb
