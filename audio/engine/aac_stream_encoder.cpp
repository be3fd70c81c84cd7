#include "audio/engine/aac_stream_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <string>

#include "core/services/log.h"

namespace audio {
namespace {

void logAudio(const std::string& line, Log::Level level) { Log::write(Log::audio, line, level); }

int samplingIndex(int rate) {
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    for (int i = 0; i < 13; ++i)
        if (rates[i] == rate) return i;
    return 3;
}

}  // namespace

void writeAdtsHeader(std::uint8_t out[7], std::size_t payloadBytes, int sampleRate, int channels) {
    const std::size_t length = payloadBytes + 7;
    const int profile = 1;  // AAC LC (object type 2) minus one
    const int sr = samplingIndex(sampleRate);
    out[0] = 0xFF;
    out[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    out[2] = static_cast<std::uint8_t>((profile << 6) | (sr << 2) | ((channels >> 2) & 1));
    out[3] = static_cast<std::uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3));
    out[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
    out[5] = static_cast<std::uint8_t>(((length & 7) << 5) | 0x1F);
    out[6] = 0xFC;
}

struct AACStreamEncoder::Codec {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Codec() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

AACStreamEncoder::AACStreamEncoder() = default;
AACStreamEncoder::~AACStreamEncoder() { stop(); }

bool AACStreamEncoder::start() {
    std::lock_guard lock(lock_);
    if (codec_) return true;
    auto codec = std::make_unique<Codec>();
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    int status = AVERROR_ENCODER_NOT_FOUND;
    if (aac && (codec->context = avcodec_alloc_context3(aac))) {
        AVCodecContext* c = codec->context;
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = kSampleRate;
        av_channel_layout_default(&c->ch_layout, kChannels);
        c->bit_rate = kBitRate;
        c->profile = FF_PROFILE_AAC_LOW;
        c->time_base = AVRational{1, kSampleRate};
        status = avcodec_open2(c, aac, nullptr);
        if (status >= 0) {
            codec->frame = av_frame_alloc();
            codec->packet = av_packet_alloc();
            if (!codec->frame || !codec->packet) status = AVERROR(ENOMEM);
        }
    }
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof text);
        logAudio(std::string(" AACEncoder: Failed to create AAC converter: ") + text, Log::Level::error);
        return false;
    }
    codec_ = std::move(codec);
    ring_.clear();
    startTimeInitialized_ = false;
    startTime_.reset();
    samplesSubmitted_ = 0;
    buffersAppended_ = 0;
    packetsDelivered_ = 0;
    logAudio(" AACEncoder: Started (48000Hz, 2ch, 192kbps AAC-LC)", Log::Level::info);
    return true;
}

void AACStreamEncoder::stop() {
    std::lock_guard lock(lock_);
    codec_.reset();
    ring_.clear();
}

bool AACStreamEncoder::isRunning() const {
    std::lock_guard lock(lock_);
    return codec_ != nullptr;
}

std::optional<video::MediaTime> AACStreamEncoder::startTime() const {
    std::lock_guard lock(lock_);
    return startTime_;
}

bool AACStreamEncoder::startTimeInitialized() const {
    std::lock_guard lock(lock_);
    return startTimeInitialized_;
}

void AACStreamEncoder::setStartTime(video::MediaTime time) {
    std::lock_guard lock(lock_);
    if (startTimeInitialized_ || !time.isValid()) return;
    startTime_ = time;
    startTimeInitialized_ = true;
}

void AACStreamEncoder::setOnEncodedPacket(PacketHandler handler) {
    std::lock_guard lock(lock_);
    onEncodedPacket_ = std::move(handler);
}

std::int64_t AACStreamEncoder::buffersAppended() const {
    std::lock_guard lock(lock_);
    return buffersAppended_;
}

std::int64_t AACStreamEncoder::packetsDelivered() const {
    std::lock_guard lock(lock_);
    return packetsDelivered_;
}

void AACStreamEncoder::append(const PCMBuffer& buffer, video::MediaTime hostTime) {
    std::vector<std::pair<std::vector<std::uint8_t>, video::MediaTime>> packets;
    PacketHandler handler;
    {
        std::lock_guard lock(lock_);
        const std::size_t frames = buffer.frameLength();
        if (!codec_ || frames == 0) return;
        if (!startTimeInitialized_ && hostTime.isValid()) {
            startTime_ = hostTime;
            startTimeInitialized_ = true;
        }
        buffersAppended_ += 1;
        const auto& left = buffer.channels[0];
        const auto& right = buffer.channels.size() > 1 ? buffer.channels[1] : buffer.channels[0];
        ring_.reserve(ring_.size() + frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            ring_.push_back(left[i]);
            ring_.push_back(i < right.size() ? right[i] : 0.0f);
        }
        encodeWholePackets(packets);
        handler = onEncodedPacket_;
        packetsDelivered_ += static_cast<std::int64_t>(packets.size());
    }
    if (handler)
        for (const auto& [bytes, pts] : packets) handler(bytes, pts);
}

void AACStreamEncoder::encodeWholePackets(
    std::vector<std::pair<std::vector<std::uint8_t>, video::MediaTime>>& out) {
    constexpr std::size_t kPacketSamples = kFramesPerPacket * kChannels;
    std::size_t consumed = 0;
    AVCodecContext* c = codec_->context;
    while (ring_.size() - consumed >= kPacketSamples) {
        AVFrame* frame = codec_->frame;
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kSampleRate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->nb_samples = kFramesPerPacket;
        if (av_frame_get_buffer(frame, 0) < 0) break;
        auto* l = reinterpret_cast<float*>(frame->data[0]);
        auto* r = reinterpret_cast<float*>(frame->data[1]);
        for (int i = 0; i < kFramesPerPacket; ++i) {
            l[i] = ring_[consumed + 2 * i];
            r[i] = ring_[consumed + 2 * i + 1];
        }
        consumed += kPacketSamples;
        frame->pts = samplesSubmitted_;
        samplesSubmitted_ += kFramesPerPacket;
        if (avcodec_send_frame(c, frame) < 0) continue;
        while (avcodec_receive_packet(c, codec_->packet) == 0) {
            AVPacket* p = codec_->packet;
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(p->size) + 7);
            writeAdtsHeader(bytes.data(), static_cast<std::size_t>(p->size), kSampleRate, kChannels);
            std::copy(p->data, p->data + p->size, bytes.begin() + 7);
            // The encoder's own pts (it starts one priming frame early) over the
            // start time, in 48 kHz ticks.
            const video::MediaTime base = startTime_.value_or(video::MediaTime::make(0, kSampleRate));
            const std::int64_t baseTicks =
                static_cast<std::int64_t>(static_cast<__int128>(base.value) * kSampleRate / base.timescale);
            out.emplace_back(std::move(bytes), video::MediaTime::make(baseTicks + p->pts, kSampleRate));
            av_packet_unref(p);
        }
    }
    ring_.erase(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void AACStreamEncoder::discardPartialTail() {
    std::size_t partial;
    {
        std::lock_guard lock(lock_);
        partial = ring_.size() % (kFramesPerPacket * kChannels);
        ring_.resize(ring_.size() - partial);
    }
    logAudio(" AACEncoder: Discarded " + std::to_string(partial) + " partial-silence tail samples from ring buffer back",
             Log::Level::info);
}

}  // namespace audio
