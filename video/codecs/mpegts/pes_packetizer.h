#pragma once
// Cuts one PES (its header and its payload, given apart so the payload is
// never copied twice) into 188-byte transport packets on one PID.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace video::ts {

inline constexpr std::size_t kVideoPesHeaderSize = 14;

// Video PES header: stream_id, unbounded length, PTS only.
void writeVideoPesHeader(std::uint8_t* out, std::uint8_t streamId, std::uint64_t pts);
// Audio PES header: stream_id 0xC0, PES_packet_length = payload + 8 (0 when
// that does not fit in 16 bits), PTS only.
void writeAudioPesHeader(std::uint8_t* out, std::size_t payloadSize, std::uint64_t pts);

// Appends the packets of header + payload to `out`. The first packet starts
// the unit; when `pcr` is given it carries that PCR in its adaptation field.
// `continuityCounter` is written into each packet and advanced (mod 16).
void appendPesPackets(std::vector<std::uint8_t>& out, std::uint16_t pid,
                      std::uint8_t& continuityCounter, std::span<const std::uint8_t> header,
                      std::span<const std::uint8_t> payload, std::optional<std::uint64_t> pcr);

}  // namespace video::ts
