#pragma once
// Reads back transport packets in tests: headers, adaptation fields, PCRs and
// the PES payload of each PID, checking the invariants every packet must keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tstest {

struct Packet {
    std::uint16_t pid = 0;
    bool unitStart = false;
    int adaptationControl = 0;  // 1 payload only, 3 adaptation + payload
    int cc = 0;
    std::vector<std::uint8_t> adaptation;  // without its length byte
    std::optional<std::uint64_t> pcrBase;
    std::vector<std::uint8_t> payload;
};

inline std::vector<Packet> readPackets(std::span<const std::uint8_t> bytes) {
    std::vector<Packet> packets;
    EXPECT_EQ(bytes.size() % 188, 0u);
    for (std::size_t at = 0; at + 188 <= bytes.size(); at += 188) {
        const std::uint8_t* p = bytes.data() + at;
        Packet packet;
        EXPECT_EQ(p[0], 0x47) << "sync byte at " << at;
        EXPECT_EQ(p[1] & 0x80, 0) << "transport_error_indicator";
        EXPECT_EQ(p[1] & 0x20, 0) << "transport_priority";
        packet.unitStart = (p[1] & 0x40) != 0;
        packet.pid = static_cast<std::uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        EXPECT_EQ(p[3] & 0xC0, 0) << "scrambling";
        packet.adaptationControl = (p[3] >> 4) & 3;
        packet.cc = p[3] & 0x0F;
        std::size_t offset = 4;
        if (packet.adaptationControl == 3) {
            const std::size_t length = p[4];
            EXPECT_LE(length, 183u);
            packet.adaptation.assign(p + 5, p + 5 + length);
            if (length >= 7 && (p[5] & 0x10)) {
                const std::uint8_t* pcr = p + 6;
                packet.pcrBase = (std::uint64_t{pcr[0]} << 25) | (std::uint64_t{pcr[1]} << 17) |
                                 (std::uint64_t{pcr[2]} << 9) | (std::uint64_t{pcr[3]} << 1) |
                                 (pcr[4] >> 7);
            }
            offset = 5 + length;
        } else {
            EXPECT_EQ(packet.adaptationControl, 1) << "adaptation_field_control";
        }
        packet.payload.assign(p + offset, p + 188);
        packets.push_back(std::move(packet));
    }
    return packets;
}

inline std::uint64_t readPts(const std::uint8_t* f) {
    return (std::uint64_t{(f[0] >> 1) & 0x07u} << 30) | (std::uint64_t{f[1]} << 22) |
           (std::uint64_t(f[2] >> 1) << 15) | (std::uint64_t{f[3]} << 7) | (f[4] >> 1);
}

// One reassembled PES: its PTS and the bytes after its header.
struct Pes {
    std::uint16_t pid;
    std::uint8_t streamId;
    std::uint64_t pts;
    std::uint16_t declaredLength;
    std::vector<std::uint8_t> payload;
};

// Reassembles the PES of every elementary PID and checks the continuity
// counter of every PID (starting at `firstCc`, advancing by one per packet).
inline std::vector<Pes> reassemble(const std::vector<Packet>& packets,
                                   std::map<std::uint16_t, int> firstCc = {}) {
    std::vector<Pes> done;
    std::map<std::uint16_t, std::vector<std::uint8_t>> open;
    std::map<std::uint16_t, int> nextCc = std::move(firstCc);
    auto finish = [&](std::uint16_t pid) {
        auto it = open.find(pid);
        if (it == open.end()) return;
        const auto& b = it->second;
        if (b.size() < 14) {
            ADD_FAILURE() << "short PES";
        } else {
            EXPECT_EQ(b[0], 0);
            EXPECT_EQ(b[1], 0);
            EXPECT_EQ(b[2], 1);
            const std::size_t headerLength = 9 + b[8];
            done.push_back({pid, b[3], readPts(b.data() + 9),
                            static_cast<std::uint16_t>((b[4] << 8) | b[5]),
                            {b.begin() + static_cast<std::ptrdiff_t>(headerLength), b.end()}});
        }
        open.erase(it);
    };
    for (const Packet& packet : packets) {
        if (nextCc.count(packet.pid)) {
            EXPECT_EQ(packet.cc, nextCc[packet.pid]) << "continuity on PID " << packet.pid;
        }
        nextCc[packet.pid] = (packet.cc + 1) & 0x0F;
        if (packet.pid == 0 || packet.pid == 0x1000) continue;
        if (packet.unitStart) finish(packet.pid);
        if (!packet.unitStart && !open.count(packet.pid)) {
            ADD_FAILURE() << "continuation without a unit start on PID " << packet.pid;
            continue;
        }
        auto& b = open[packet.pid];
        b.insert(b.end(), packet.payload.begin(), packet.payload.end());
    }
    std::vector<std::uint16_t> pids;
    for (auto& [pid, bytes] : open) pids.push_back(pid);
    for (auto pid : pids) finish(pid);
    return done;
}

}  // namespace tstest
