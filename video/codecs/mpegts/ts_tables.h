#pragma once
// The fixed byte layouts of the program stream: CRC-32/MPEG-2, the PTS and
// PCR fields, and the PAT and PMT packets. Pure functions, no state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace video::ts {

inline constexpr std::size_t kPacketSize = 188;
inline constexpr std::uint8_t kSyncByte = 0x47;
inline constexpr std::uint16_t kPatPid = 0x0000;
inline constexpr std::uint16_t kPmtPid = 0x1000;
inline constexpr std::uint16_t kVideoPid = 0x0100;
inline constexpr std::uint16_t kAudioPid = 0x0101;
inline constexpr std::uint16_t kSecondTrackPid = 0x0102;
inline constexpr std::uint8_t kStreamTypeH264 = 0x1B;
inline constexpr std::uint8_t kStreamTypeHevc = 0x24;
inline constexpr std::uint8_t kStreamTypeAdtsAac = 0x0F;
// Timestamps are written modulo 2^33.
inline constexpr std::uint64_t kTimestampMask = (std::uint64_t{1} << 33) - 1;

using Packet = std::array<std::uint8_t, kPacketSize>;

// CRC-32/MPEG-2: polynomial 0x04C11DB7, MSB first, initial 0xFFFFFFFF, no
// reflection, no final inversion.
std::uint32_t crc32Mpeg2(std::span<const std::uint8_t> bytes);

// The 5-byte PTS field ('0010' prefix, PTS only) of the low 33 bits of t.
void writePts(std::uint8_t* out, std::uint64_t t);
// The 6-byte PCR field: base = low 33 bits of t, extension 0.
void writePcr(std::uint8_t* out, std::uint64_t t);

// The program association packet: program 1 on PID 0x1000, version 0.
Packet patPacket(std::uint8_t continuityCounter);

struct PmtContents {
    std::uint8_t version = 0;  // 0...31
    bool audio = false;        // ADTS AAC on PID 0x0101
    bool secondTrack = false;  // on PID 0x0102
    std::uint8_t secondTrackStreamType = kStreamTypeHevc;
};
// The program map packet: H.264 on PID 0x0100 (also the PCR PID), then the
// audio and second-track entries when listed.
Packet pmtPacket(std::uint8_t continuityCounter, const PmtContents& contents);

}  // namespace video::ts
