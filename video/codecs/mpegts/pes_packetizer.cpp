#include "video/codecs/mpegts/pes_packetizer.h"

#include <cstring>

#include "video/codecs/mpegts/ts_tables.h"

namespace video::ts {
namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxPayload = kPacketSize - kHeaderSize;  // 184
constexpr std::size_t kPcrPayload = kMaxPayload - 8;            // 176: length, flags, PCR

// Copies `count` bytes of the PES (header first, then payload) from `offset`.
void copyPes(std::uint8_t* dst, std::span<const std::uint8_t> header,
             std::span<const std::uint8_t> payload, std::size_t offset, std::size_t count) {
    if (offset < header.size()) {
        const std::size_t fromHeader = std::min(count, header.size() - offset);
        std::memcpy(dst, header.data() + offset, fromHeader);
        dst += fromHeader;
        count -= fromHeader;
        offset = header.size();
    }
    if (count > 0) std::memcpy(dst, payload.data() + (offset - header.size()), count);
}

}  // namespace

void writeVideoPesHeader(std::uint8_t* out, std::uint8_t streamId, std::uint64_t pts) {
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = streamId;
    out[4] = 0x00;  // PES_packet_length 0: unbounded
    out[5] = 0x00;
    out[6] = 0x80;
    out[7] = 0x80;  // PTS only
    out[8] = 0x05;
    writePts(out + 9, pts);
}

void writeAudioPesHeader(std::uint8_t* out, std::size_t payloadSize, std::uint64_t pts) {
    writeVideoPesHeader(out, 0xC0, pts);
    const std::size_t length = payloadSize + 8;
    if (length <= 0xFFFF) {
        out[4] = static_cast<std::uint8_t>(length >> 8);
        out[5] = static_cast<std::uint8_t>(length & 0xFF);
    }
}

void appendPesPackets(std::vector<std::uint8_t>& out, std::uint16_t pid,
                      std::uint8_t& continuityCounter, std::span<const std::uint8_t> header,
                      std::span<const std::uint8_t> payload, std::optional<std::uint64_t> pcr) {
    const std::size_t total = header.size() + payload.size();
    out.reserve(out.size() + (total / kMaxPayload + 2) * kPacketSize);
    std::size_t offset = 0;
    bool first = true;
    while (offset < total) {
        const std::size_t left = total - offset;
        const std::size_t at = out.size();
        out.resize(at + kPacketSize);
        std::uint8_t* packet = out.data() + at;
        packet[0] = kSyncByte;
        packet[1] = static_cast<std::uint8_t>((first ? 0x40 : 0x00) | (pid >> 8));
        packet[2] = static_cast<std::uint8_t>(pid & 0xFF);
        const std::uint8_t cc = continuityCounter & 0x0F;
        continuityCounter = static_cast<std::uint8_t>((continuityCounter + 1) & 0x0F);

        std::size_t payloadSize;
        std::uint8_t* body = packet + kHeaderSize;
        if (first && pcr) {
            payloadSize = std::min(left, kPcrPayload);
            const std::size_t stuffing = kPcrPayload - payloadSize;
            packet[3] = static_cast<std::uint8_t>(0x30 | cc);
            body[0] = static_cast<std::uint8_t>(7 + stuffing);  // adaptation_field_length
            body[1] = 0x10;                                     // PCR_flag
            writePcr(body + 2, *pcr);
            std::memset(body + 8, 0xFF, stuffing);
            body += 8 + stuffing;
        } else if (left >= kMaxPayload) {
            payloadSize = kMaxPayload;
            packet[3] = static_cast<std::uint8_t>(0x10 | cc);
        } else {
            // A 183-byte remainder cannot fill one packet (the adaptation
            // field takes at least two bytes): send 182 now and 1 after.
            payloadSize = left == kMaxPayload - 1 ? kMaxPayload - 2 : left;
            const std::size_t stuffing = kMaxPayload - 2 - payloadSize;
            packet[3] = static_cast<std::uint8_t>(0x30 | cc);
            body[0] = static_cast<std::uint8_t>(1 + stuffing);
            body[1] = 0x00;
            std::memset(body + 2, 0xFF, stuffing);
            body += 2 + stuffing;
        }
        copyPes(body, header, payload, offset, payloadSize);
        offset += payloadSize;
        first = false;
    }
}

}  // namespace video::ts
