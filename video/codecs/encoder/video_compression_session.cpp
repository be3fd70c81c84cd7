#include "video/codecs/encoder/video_compression_session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <span>
#include <thread>

#include "platform/surface/surface.h"
#include "video/codecs/annexb/start_code_scan.h"
#include "video/codecs/colour/bt709_yuv420.h"

namespace video {
namespace {

constexpr int kTimeScale = 90000;
// Slice threads of a real-time H.264 session and of the colour conversion
// in front of it (see open()).
constexpr unsigned kMaxRealTimeThreads = 8;

// Half the cores, at most kMaxRealTimeThreads: the compositor's rasteriser
// works on the next frame meanwhile, and a slice thread that loses its core
// stalls the whole frame.
int realTimeThreads() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(cores / 2, 1u, kMaxRealTimeThreads));
}

// Splits Annex-B extradata into its NAL units (without start codes).
std::vector<std::vector<std::uint8_t>> splitParameterSets(const std::uint8_t* data, int size) {
    std::vector<std::vector<std::uint8_t>> sets;
    if (!data || size <= 0) return sets;
    std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(size));
    std::vector<annexb::StartCode> codes;
    annexb::findStartCodes(bytes, 0, codes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t begin = codes[i].position + codes[i].length;
        std::size_t end = i + 1 < codes.size() ? codes[i + 1].position : bytes.size();
        while (end > begin && bytes[end - 1] == 0) --end;  // trailing zero bytes
        if (end > begin) sets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return sets;
}

}  // namespace

struct VideoCompressionSession::Impl {
    int width = 0;
    int height = 0;
    VideoCodec codec = VideoCodec::h264;
    OutputHandler handler;

    // Properties.
    bool realTime = false;
    bool profileHigh = false;
    int fps = 30;
    int keyInterval = 60;
    bool reordering = true;
    bool bt709 = false;
    double quality = 0.5;
    std::int64_t averageBps = 0;
    std::int64_t maxRateBps = 0;
    std::int64_t bufferBits = 0;
    bool constantRate = false;

    mutable std::mutex lock;  // guards the encoder state below and the rate fields once open
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int scalerSourceFormat = -1;
    int scalerSourceWidth = 0;
    int scalerSourceHeight = 0;
    bool rebuildAtNextKeyframe = false;
    bool invalidated = false;
    std::shared_ptr<const std::vector<std::vector<std::uint8_t>>> parameterSets;

    ~Impl() { close(); }

    void close() {
        sws_freeContext(scaler);
        scaler = nullptr;
        scalerSourceFormat = -1;
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    std::string presetFor() const {
        // Quality 0.95 with real time: the fastest x264 preset that still keeps
        // the 1080p30 program well inside its frame budget on one machine.
        if (codec == VideoCodec::hevc) return "ultrafast";
        return quality >= 0.9 ? "superfast" : "ultrafast";
    }

    // x264 keeps its chroma interleaved, so it takes NV12 without a copy;
    // x265 takes planar chroma only.
    AVPixelFormat inputFormat() const { return codec == VideoCodec::h264 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P; }

    colour::Yuv420Planes framePlanes() const {
        if (inputFormat() == AV_PIX_FMT_NV12)
            return colour::Yuv420Planes::nv12(frame->data[0], static_cast<std::size_t>(frame->linesize[0]), frame->data[1],
                                              static_cast<std::size_t>(frame->linesize[1]));
        return colour::Yuv420Planes::planar(frame->data[0], static_cast<std::size_t>(frame->linesize[0]), frame->data[1],
                                            frame->data[2], static_cast<std::size_t>(frame->linesize[1]));
    }

    int open() {
        const char* name = codec == VideoCodec::h264 ? "libx264" : "libx265";
        const AVCodec* encoder = avcodec_find_encoder_by_name(name);
        if (!encoder) return AVERROR_ENCODER_NOT_FOUND;
        AVCodecContext* c = avcodec_alloc_context3(encoder);
        if (!c) return AVERROR(ENOMEM);
        c->width = width;
        c->height = height;
        c->pix_fmt = inputFormat();
        c->time_base = AVRational{1, kTimeScale};
        c->framerate = AVRational{fps, 1};
        c->gop_size = keyInterval;
        c->keyint_min = keyInterval;
        c->max_b_frames = reordering ? 2 : 0;
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (bt709) {
            c->color_primaries = AVCOL_PRI_BT709;
            c->color_trc = AVCOL_TRC_BT709;
            c->colorspace = AVCOL_SPC_BT709;
            c->color_range = AVCOL_RANGE_MPEG;
        }
        if (averageBps > 0) c->bit_rate = averageBps;
        if (maxRateBps > 0) c->rc_max_rate = maxRateBps;
        if (bufferBits > 0) c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(bufferBits, INT32_MAX));
        // Real time runs sliced threads: one slice per thread, all of them
        // waited for in every frame.
        if (codec == VideoCodec::h264 && realTime) c->thread_count = realTimeThreads();
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", presetFor().c_str(), 0);
        if (realTime) av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "forced-idr", "1", 0);
        if (codec == VideoCodec::h264) {
            if (profileHigh) av_dict_set(&options, "profile", "high", 0);
            std::string params = "scenecut=0";
            if (constantRate) params += ":nal-hrd=cbr";
            av_dict_set(&options, "x264-params", params.c_str(), 0);
        } else {
            std::string params = "scenecut=0:repeat-headers=0:log-level=error:keyint=" + std::to_string(keyInterval) +
                                 ":min-keyint=" + std::to_string(keyInterval);
            if (!reordering) params += ":bframes=0";
            av_dict_set(&options, "x265-params", params.c_str(), 0);
        }
        const int status = avcodec_open2(c, encoder, &options);
        av_dict_free(&options);
        if (status < 0) {
            avcodec_free_context(&c);
            return status;
        }
        context = c;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!frame || !packet) return AVERROR(ENOMEM);
        frame->format = inputFormat();
        frame->width = width;
        frame->height = height;
        if (av_frame_get_buffer(frame, 0) < 0) return AVERROR(ENOMEM);
        parameterSets = std::make_shared<const std::vector<std::vector<std::uint8_t>>>(
            splitParameterSets(context->extradata, context->extradata_size));
        return 0;
    }

    // Rate properties on an open encoder: x264 picks them up before the next
    // frame; x265 has no reconfigure call here, so it is rebuilt at the next
    // forced keyframe.
    void applyLiveRates() {
        if (!context) return;
        if (codec == VideoCodec::hevc) {
            rebuildAtNextKeyframe = true;
            return;
        }
        if (averageBps > 0) context->bit_rate = averageBps;
        context->rc_max_rate = maxRateBps;
        context->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(bufferBits, INT32_MAX));
    }

    // The source in the encoder's input format: converted in place when the
    // sizes match, through swscale when the picture has to be scaled.
    int convert(const platform::surface::Surface& source) {
        const bool nv12 = source.pixelFormat() == platform::surface::PixelFormat::nv12;
        const int sw = static_cast<int>(source.width());
        const int sh = static_cast<int>(source.height());
        if (sw == width && sh == height) {
            const int writable = av_frame_make_writable(frame);
            if (writable < 0) return writable;
            const auto view = source.front();
            if (nv12)
                colour::nv12ToYuv420(source.planeData(view, 0), source.plane(0).bytesPerRow, source.planeData(view, 1),
                                     source.plane(1).bytesPerRow, width, height, framePlanes());
            else
                colour::bgraToYuv420({source.planeData(view, 0), source.plane(0).bytesPerRow, width, height}, framePlanes(),
                                     realTime ? realTimeThreads() : 1);
            return 0;
        }
        return scale(source, nv12);
    }

    int scale(const platform::surface::Surface& source, bool nv12) {
        const int format = nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA;
        const int sw = static_cast<int>(source.width());
        const int sh = static_cast<int>(source.height());
        if (!scaler || scalerSourceFormat != format || scalerSourceWidth != sw || scalerSourceHeight != sh) {
            sws_freeContext(scaler);
            scaler = sws_alloc_context();
            if (!scaler) return AVERROR(ENOMEM);
            av_opt_set_int(scaler, "srcw", sw, 0);
            av_opt_set_int(scaler, "srch", sh, 0);
            av_opt_set_int(scaler, "src_format", format, 0);
            av_opt_set_int(scaler, "dstw", width, 0);
            av_opt_set_int(scaler, "dsth", height, 0);
            av_opt_set_int(scaler, "dst_format", inputFormat(), 0);
            av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
            // Slices of the frame on threads; the same picture as one thread.
            av_opt_set_int(scaler, "threads", realTime ? realTimeThreads() : 1, 0);
            if (sws_init_context(scaler, nullptr, nullptr) < 0) {
                sws_freeContext(scaler);
                scaler = nullptr;
                return AVERROR(EINVAL);
            }
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            // RGB in full range; YUV out in BT.709 limited range.
            sws_setColorspaceDetails(scaler, bt709, nv12 ? 0 : 1, bt709, 0, 0, 1 << 16, 1 << 16);
            scalerSourceFormat = format;
            scalerSourceWidth = sw;
            scalerSourceHeight = sh;
        }
        const int writable = av_frame_make_writable(frame);
        if (writable < 0) return writable;
        const auto view = source.front();
        const std::uint8_t* planes[4] = {source.planeData(view, 0), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(source.plane(0).bytesPerRow), 0, 0, 0};
        if (source.planeCount() > 1) {
            planes[1] = source.planeData(view, 1);
            strides[1] = static_cast<int>(source.plane(1).bytesPerRow);
        }
        // The source planes as a frame that owns nothing.
        AVFrame* input = av_frame_alloc();
        if (!input) return AVERROR(ENOMEM);
        input->format = format;
        input->width = sw;
        input->height = sh;
        for (int i = 0; i < 2; ++i) {
            input->data[i] = const_cast<std::uint8_t*>(planes[i]);
            input->linesize[i] = strides[i];
        }
        const int status = sws_scale_frame(scaler, frame, input);
        av_frame_free(&input);
        return status < 0 ? status : 0;
    }

    // Sends one frame (or the flush when null) and delivers what comes out.
    int send(AVFrame* input, std::vector<EncodedSample>& out) {
        int status = avcodec_send_frame(context, input);
        if (status < 0 && status != AVERROR_EOF) return status;
        while (true) {
            status = avcodec_receive_packet(context, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
            if (status < 0) return status;
            EncodedSample sample;
            sample.data.assign(packet->data, packet->data + packet->size);
            sample.pts = MediaTime::make(packet->pts, kTimeScale);
            const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            sample.notSyncAttachments = std::vector<bool>{!key};
            sample.parameterSets = parameterSets;
            out.push_back(std::move(sample));
            av_packet_unref(packet);
        }
        return 0;
    }
};

platform::Result<std::unique_ptr<VideoCompressionSession>, int> VideoCompressionSession::create(
    int width, int height, VideoCodec codec, OutputHandler handler) {
    const char* name = codec == VideoCodec::h264 ? "libx264" : "libx265";
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 16384 || height > 16384)
        return platform::Err(AVERROR(EINVAL));
    if (!avcodec_find_encoder_by_name(name)) return platform::Err(AVERROR_ENCODER_NOT_FOUND);
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->codec = codec;
    impl->handler = std::move(handler);
    return std::unique_ptr<VideoCompressionSession>(new VideoCompressionSession(std::move(impl)));
}

VideoCompressionSession::VideoCompressionSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoCompressionSession::~VideoCompressionSession() { invalidate(); }

int VideoCompressionSession::setRealTime(bool on) { std::lock_guard l(impl_->lock); impl_->realTime = on; return 0; }
int VideoCompressionSession::setProfileHigh() { std::lock_guard l(impl_->lock); impl_->profileHigh = true; return 0; }
int VideoCompressionSession::setExpectedFrameRate(int fps) {
    if (fps <= 0) return AVERROR(EINVAL);
    std::lock_guard l(impl_->lock);
    impl_->fps = fps;
    return 0;
}
int VideoCompressionSession::setMaxKeyFrameInterval(int frames) {
    if (frames <= 0) return AVERROR(EINVAL);
    std::lock_guard l(impl_->lock);
    impl_->keyInterval = frames;
    return 0;
}
int VideoCompressionSession::setAllowFrameReordering(bool allow) { std::lock_guard l(impl_->lock); impl_->reordering = allow; return 0; }
int VideoCompressionSession::setQuality(double quality) { std::lock_guard l(impl_->lock); impl_->quality = quality; return 0; }
int VideoCompressionSession::setColorBT709() { std::lock_guard l(impl_->lock); impl_->bt709 = true; return 0; }

bool VideoCompressionSession::supportsConstantBitRate(VideoCodec codec) { return codec == VideoCodec::h264; }

int VideoCompressionSession::setConstantBitRate(std::int64_t bps) {
    if (!supportsConstantBitRate(impl_->codec)) return AVERROR(ENOSYS);
    if (bps <= 0) return AVERROR(EINVAL);
    std::lock_guard l(impl_->lock);
    impl_->constantRate = true;
    impl_->averageBps = bps;
    impl_->maxRateBps = bps;
    impl_->bufferBits = bps;  // one second of data
    impl_->applyLiveRates();
    return 0;
}

int VideoCompressionSession::setAverageBitRate(std::int64_t bps) {
    if (bps <= 0) return AVERROR(EINVAL);
    std::lock_guard l(impl_->lock);
    impl_->averageBps = bps;
    impl_->applyLiveRates();
    return 0;
}

int VideoCompressionSession::setDataRateLimits(std::int64_t bytes, double seconds) {
    if (bytes <= 0 || !(seconds > 0)) return AVERROR(EINVAL);
    std::lock_guard l(impl_->lock);
    impl_->maxRateBps = static_cast<std::int64_t>(static_cast<double>(bytes) * 8 / seconds);
    impl_->bufferBits = bytes * 8;
    impl_->applyLiveRates();
    return 0;
}

int VideoCompressionSession::prepareToEncodeFrames() {
    std::lock_guard l(impl_->lock);
    if (impl_->context) return 0;
    if (impl_->invalidated) return AVERROR(EINVAL);
    const int status = impl_->open();
    if (status < 0) impl_->close();
    return status;
}

int VideoCompressionSession::encodeFrame(const platform::surface::Surface& source, MediaTime pts, bool forceKeyFrame) {
    std::vector<EncodedSample> out;
    OutputHandler handler;
    int status = 0;
    {
        std::lock_guard l(impl_->lock);
        if (impl_->invalidated) return AVERROR(EINVAL);
        if (!impl_->context) {
            status = impl_->open();
            if (status < 0) {
                impl_->close();
                return status;
            }
        }
        if (forceKeyFrame && impl_->rebuildAtNextKeyframe) {
            // New rates on x265: drain the old encoder and open a new one.
            impl_->send(nullptr, out);
            impl_->close();
            impl_->rebuildAtNextKeyframe = false;
            status = impl_->open();
            if (status < 0) {
                impl_->close();
                impl_->invalidated = true;
                return status;
            }
        }
        const auto ticks = differenceInTicks(pts, MediaTime::make(0, kTimeScale), kTimeScale);
        if (!ticks) return AVERROR(EINVAL);
        status = impl_->convert(source);
        if (status == 0) {
            impl_->frame->pts = *ticks;
            impl_->frame->pict_type = forceKeyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
            impl_->frame->key_frame = forceKeyFrame ? 1 : 0;
            status = impl_->send(impl_->frame, out);
        }
        handler = impl_->handler;
    }
    if (handler)
        for (const auto& sample : out) handler(sample);
    return status;
}

void VideoCompressionSession::completeFrames() {
    // With no reordering and no look-ahead every frame has come out of
    // encodeFrame already; a flush here would end the encoder's stream, so
    // only an encoder that still buffers frames (x265 look-ahead) is drained
    // when it is invalidated.
}

void VideoCompressionSession::invalidate() {
    std::vector<EncodedSample> out;
    OutputHandler handler;
    {
        std::lock_guard l(impl_->lock);
        if (impl_->invalidated) return;
        impl_->invalidated = true;
        if (impl_->context) impl_->send(nullptr, out);
        impl_->close();
        handler = impl_->handler;
    }
    if (handler)
        for (const auto& sample : out) handler(sample);
}

std::optional<bool> VideoCompressionSession::usingHardwareAcceleratedVideoEncoder() const {
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName().c_str());
    if (!encoder) return std::nullopt;
    return (encoder->capabilities & AV_CODEC_CAP_HARDWARE) != 0;
}

std::string VideoCompressionSession::encoderName() const {
    return impl_->codec == VideoCodec::h264 ? "libx264" : "libx265";
}
std::int64_t VideoCompressionSession::averageBitRate() const { std::lock_guard l(impl_->lock); return impl_->averageBps; }
std::int64_t VideoCompressionSession::maxRate() const { std::lock_guard l(impl_->lock); return impl_->maxRateBps; }
std::int64_t VideoCompressionSession::bufferSize() const { std::lock_guard l(impl_->lock); return impl_->bufferBits; }
bool VideoCompressionSession::constantBitRate() const { std::lock_guard l(impl_->lock); return impl_->constantRate; }

}  // namespace video
