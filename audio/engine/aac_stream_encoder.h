#pragma once
// The program stream's AAC encoder: PCM of the program mix in, AAC-LC
// packets (48 kHz stereo, 192 kb/s, each behind its 7-byte ADTS header) out,
// stamped from the encoder's own presentation times counted from the start
// time. Packets are delivered inside append(), before it returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/engine/pcm_buffer.h"
#include "video/codecs/mpegts/media_time.h"

namespace audio {

class AACStreamEncoder {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBitRate = 192000;
    static constexpr int kFramesPerPacket = 1024;

    using PacketHandler = std::function<void(const std::vector<std::uint8_t>& adtsPacket, video::MediaTime pts)>;

    AACStreamEncoder();
    ~AACStreamEncoder();
    AACStreamEncoder(const AACStreamEncoder&) = delete;
    AACStreamEncoder& operator=(const AACStreamEncoder&) = delete;

    bool start();
    void stop();
    bool isRunning() const;

    // One PCM buffer (any channel count: mono is doubled, extra channels are
    // ignored) with its host-clock time.
    void append(const PCMBuffer& buffer, video::MediaTime hostTime);
    // Drops the samples of an unfinished packet from the end of the ring.
    void discardPartialTail();

    std::optional<video::MediaTime> startTime() const;
    void setStartTime(video::MediaTime time);  // only while none is set
    bool startTimeInitialized() const;

    void setOnEncodedPacket(PacketHandler handler);

    std::int64_t buffersAppended() const;
    std::int64_t packetsDelivered() const;

private:
    struct Codec;
    void encodeWholePackets(std::vector<std::pair<std::vector<std::uint8_t>, video::MediaTime>>& out);  // lock_ held

    mutable std::mutex lock_;  // guards every field below
    std::unique_ptr<Codec> codec_;
    std::vector<float> ring_;  // interleaved L R
    std::optional<video::MediaTime> startTime_;
    bool startTimeInitialized_ = false;
    std::int64_t samplesSubmitted_ = 0;  // per channel
    std::int64_t buffersAppended_ = 0;
    std::int64_t packetsDelivered_ = 0;
    PacketHandler onEncodedPacket_;
};

// The 7-byte ADTS header of one AAC-LC frame of `payloadBytes` bytes.
void writeAdtsHeader(std::uint8_t out[7], std::size_t payloadBytes, int sampleRate, int channels);

}  // namespace audio
