#pragma once
// Reads the raw payload of a NAL unit bit by bit: emulation prevention bytes
// (00 00 03) are removed first, and every read is bounds-checked. A read past
// the end sets the failed flag and yields 0; callers check `failed()` once
// after a group of reads.
#include <cstdint>
#include <span>
#include <vector>

namespace video::annexb {

// The NAL unit's bytes with every emulation prevention byte removed.
std::vector<std::uint8_t> unescapeRbsp(std::span<const std::uint8_t> nal);

class RbspReader {
public:
    explicit RbspReader(std::span<const std::uint8_t> rbsp) : data_(rbsp) {}

    std::uint32_t bits(int count);  // 0...32 bits, most significant first
    bool flag() { return bits(1) != 0; }
    void skip(std::size_t count);
    // Exp-Golomb codes; at most 32 leading zeros, else failed.
    std::uint32_t ue();
    std::int32_t se();

    bool failed() const { return failed_; }
    std::size_t bitsLeft() const { return failed_ ? 0 : data_.size() * 8 - position_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;  // in bits
    bool failed_ = false;
};

}  // namespace video::annexb
