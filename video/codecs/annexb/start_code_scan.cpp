#include "video/codecs/annexb/start_code_scan.h"

namespace video::annexb {

void findStartCodes(std::span<const std::uint8_t> buffer, std::size_t from,
                    std::vector<StartCode>& out) {
    const std::size_t n = buffer.size();
    if (n <= 3) return;
    const std::uint8_t* b = buffer.data();
    std::size_t i = from;
    while (i < n - 3) {
        const std::uint8_t third = b[i + 2];
        if (third >= 2) {
            i += 3;
        } else if (b[i] != 0 || b[i + 1] != 0) {
            i += 1;
        } else if (third == 1) {
            out.push_back({i, 3});
            i += 3;
        } else if (b[i + 3] == 1) {
            out.push_back({i, 4});
            i += 4;
        } else {
            i += 1;
        }
    }
}

}  // namespace video::annexb
