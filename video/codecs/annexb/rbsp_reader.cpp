#include "video/codecs/annexb/rbsp_reader.h"

namespace video::annexb {

std::vector<std::uint8_t> unescapeRbsp(std::span<const std::uint8_t> nal) {
    std::vector<std::uint8_t> out;
    out.reserve(nal.size());
    int zeros = 0;
    for (std::uint8_t byte : nal) {
        if (zeros >= 2 && byte == 0x03) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    return out;
}

std::uint32_t RbspReader::bits(int count) {
    if (failed_ || count < 0 || count > 32) {
        failed_ = true;
        return 0;
    }
    if (static_cast<std::size_t>(count) > data_.size() * 8 - position_) {
        failed_ = true;
        return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t byte = position_ >> 3;
        const int shift = 7 - static_cast<int>(position_ & 7);
        value = (value << 1) | ((data_[byte] >> shift) & 1u);
        ++position_;
    }
    return static_cast<std::uint32_t>(value);
}

void RbspReader::skip(std::size_t count) {
    if (failed_ || count > data_.size() * 8 - position_) {
        failed_ = true;
        return;
    }
    position_ += count;
}

std::uint32_t RbspReader::ue() {
    int leadingZeros = 0;
    while (!failed_ && bits(1) == 0) {
        if (++leadingZeros > 31) {
            failed_ = true;
            return 0;
        }
    }
    if (failed_) return 0;
    const std::uint64_t value = (std::uint64_t{1} << leadingZeros) - 1 + bits(leadingZeros);
    if (value > UINT32_MAX) {
        failed_ = true;
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

std::int32_t RbspReader::se() {
    const std::uint32_t code = ue();
    const std::int64_t magnitude = (static_cast<std::int64_t>(code) + 1) / 2;
    return static_cast<std::int32_t>(code & 1 ? magnitude : -magnitude);
}

}  // namespace video::annexb
