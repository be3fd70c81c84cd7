#include "video/codecs/mpegts/ts_tables.h"

#include <algorithm>

namespace video::ts {
namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        table[i] = crc;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

void writeCrc(std::uint8_t* out, std::uint32_t crc) {
    out[0] = static_cast<std::uint8_t>(crc >> 24);
    out[1] = static_cast<std::uint8_t>(crc >> 16);
    out[2] = static_cast<std::uint8_t>(crc >> 8);
    out[3] = static_cast<std::uint8_t>(crc);
}

// Header of a table packet: unit start, payload only, then pointer_field 0.
Packet tablePacket(std::uint16_t pid, std::uint8_t continuityCounter) {
    Packet packet;
    packet.fill(0xFF);
    packet[0] = kSyncByte;
    packet[1] = static_cast<std::uint8_t>(0x40 | (pid >> 8));
    packet[2] = static_cast<std::uint8_t>(pid & 0xFF);
    packet[3] = static_cast<std::uint8_t>(0x10 | (continuityCounter & 0x0F));
    packet[4] = 0x00;
    return packet;
}

}  // namespace

std::uint32_t crc32Mpeg2(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) {
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

void writePts(std::uint8_t* out, std::uint64_t t) {
    t &= kTimestampMask;
    out[0] = static_cast<std::uint8_t>(0x21 | ((t >> 29) & 0x0E));
    out[1] = static_cast<std::uint8_t>((t >> 22) & 0xFF);
    out[2] = static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 1);
    out[3] = static_cast<std::uint8_t>((t >> 7) & 0xFF);
    out[4] = static_cast<std::uint8_t>(((t << 1) & 0xFE) | 1);
}

void writePcr(std::uint8_t* out, std::uint64_t t) {
    const std::uint64_t base = t & kTimestampMask;
    out[0] = static_cast<std::uint8_t>(base >> 25);
    out[1] = static_cast<std::uint8_t>(base >> 17);
    out[2] = static_cast<std::uint8_t>(base >> 9);
    out[3] = static_cast<std::uint8_t>(base >> 1);
    out[4] = static_cast<std::uint8_t>(((base & 1) << 7) | 0x7E);
    out[5] = 0x00;
}

Packet patPacket(std::uint8_t continuityCounter) {
    Packet packet = tablePacket(kPatPid, continuityCounter);
    static constexpr std::uint8_t kSection[] = {
        0x00,        // table_id: program association section
        0xB0, 0x0D,  // section_syntax_indicator, section_length 13
        0x00, 0x01,  // transport_stream_id 1
        0xC1,        // version 0, current_next_indicator 1
        0x00, 0x00,  // section_number, last_section_number
        0x00, 0x01,  // program_number 1
        0xF0, 0x00,  // program_map_PID 0x1000
    };
    std::copy(std::begin(kSection), std::end(kSection), packet.begin() + 5);
    writeCrc(packet.data() + 5 + sizeof kSection, crc32Mpeg2(kSection));
    return packet;
}

Packet pmtPacket(std::uint8_t continuityCounter, const PmtContents& contents) {
    Packet packet = tablePacket(kPmtPid, continuityCounter);
    std::uint8_t* p = packet.data() + 5;
    const std::uint8_t sectionLength =
        static_cast<std::uint8_t>(18 + (contents.audio ? 9 : 0) + (contents.secondTrack ? 5 : 0));
    const std::uint8_t head[] = {
        0x02,                 // table_id: TS program map section
        0xB0, sectionLength,  // section_syntax_indicator, section_length
        0x00, 0x01,           // program_number 1
        static_cast<std::uint8_t>(0xC1 | ((contents.version & 0x1F) << 1)),
        0x00, 0x00,           // section_number, last_section_number
        0xE1, 0x00,           // PCR_PID 0x0100
        0xF0, 0x00,           // program_info_length 0
        kStreamTypeH264, 0xE1, 0x00, 0xF0, 0x00,
    };
    p = std::copy(std::begin(head), std::end(head), p);
    if (contents.audio) {
        // ES_info: the DVB AAC descriptor (tag 0x7C), profile and level 0x44.
        static constexpr std::uint8_t kAudio[] = {kStreamTypeAdtsAac, 0xE1, 0x01, 0xF0, 0x04,
                                                  0x7C, 0x02, 0x44, 0x04};
        p = std::copy(std::begin(kAudio), std::end(kAudio), p);
    }
    if (contents.secondTrack) {
        const std::uint8_t second[] = {contents.secondTrackStreamType, 0xE1, 0x02, 0xF0, 0x00};
        p = std::copy(std::begin(second), std::end(second), p);
    }
    const std::uint8_t* sectionStart = packet.data() + 5;
    writeCrc(p, crc32Mpeg2({sectionStart, static_cast<std::size_t>(p - sectionStart)}));
    return packet;
}

}  // namespace video::ts
