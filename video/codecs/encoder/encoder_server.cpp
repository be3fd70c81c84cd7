// The program output server: the loopback listener on the first usable port
// of the range, the one-client policy, what a new or lost client resets, and
// the encoder's stop.
#include <cerrno>

#include "audio/engine/aac_stream_encoder.h"
#include "platform/dispatch/dispatch_timer.h"
#include "platform/observe/notification_center.h"
#include "video/codecs/encoder/encoder_hardware.h"
#include "video/codecs/encoder/encoder_log.h"
#include "video/codecs/encoder/h264_compositor_encoder.h"
#include "video/codecs/encoder/video_compression_session.h"
#include "video/codecs/mpegts/mpegts_muxer.h"
#include "video/codecs/program_server/program_files.h"
#include "video/codecs/program_server/program_listener.h"
#include "video/codecs/program_server/stale_port_holders.h"
#include "video/compositor/video_pipeline_log.h"

namespace video {

void H264CompositorEncoder::startTCPServer() {
    const auto& settings = options_.server;
    for (unsigned p = settings.basePort; p <= settings.lastPort(); ++p) {
        const auto port = static_cast<std::uint16_t>(p);
        if (unbindablePorts_.count(port)) continue;
        if (!probePortBindable(port)) {
            encoderlog::out("TCP server: port " + std::to_string(port) + " is in use, trying next", Log::Level::info);
            unbindablePorts_.insert(port);
            continue;
        }
        auto listener = ProgramListener::create(port);
        if (!listener) {
            encoderlog::out("TCP server: port " + std::to_string(port) + " unavailable (" + listener.error().message() +
                                "), trying next",
                            Log::Level::info);
            continue;
        }
        tcpServer_ = *listener;
        actualPort_ = port;
        signalReady(port, effectiveBitrate());
        auto weakSelf = weak();
        std::weak_ptr<ProgramListener> weakListener = tcpServer_;
        tcpServer_->start(
            encodeQueue_,
            [weakSelf, weakListener](ProgramListener::State state, std::error_code error) {
                auto self = weakSelf.lock();
                auto listener = weakListener.lock();
                if (self && listener) self->onListenerState(listener, static_cast<int>(state), error);
            },
            [weakSelf](std::shared_ptr<ProgramConnection> connection) {
                if (auto self = weakSelf.lock()) self->onNewConnection(connection);
                else connection->cancel();
            });
        return;
    }
    encoderlog::out("TCP server creation failed: all ports " + settings.rangeText() +
                        " in use — falling back to stale-kill retry on base port",
                    Log::Level::warning);
    staleKillRetry();
}

void H264CompositorEncoder::onListenerState(const std::shared_ptr<ProgramListener>& listener, int state,
                                            std::error_code error) {
    if (listener != tcpServer_) return;  // an old listener's late news
    switch (static_cast<ProgramListener::State>(state)) {
    case ProgramListener::State::ready:
        encoderlog::out("TCP server ready on port " + std::to_string(actualPort_), Log::Level::info);
        tcpServerRetryCount_ = 0;
        unbindablePorts_.clear();
        break;
    case ProgramListener::State::failed:
        encoderlog::out("TCP server failed: " + error.message(), Log::Level::error);
        if (error == std::errc::address_in_use) {
            if (unbindablePorts_.size() > 10) {
                staleKillRetry();
            } else {
                unbindablePorts_.insert(actualPort_);
                tcpServer_->cancel();
                tcpServer_.reset();
                startTCPServer();
            }
        } else {
            staleKillRetry();
        }
        break;
    case ProgramListener::State::cancelled:
        break;
    }
}

void H264CompositorEncoder::staleKillRetry() {
    const auto& settings = options_.server;
    const int r = ++tcpServerRetryCount_;
    if (r > tcpServerMaxRetries_) {
        encoderlog::out("TCP server: exhausted 5 retries on ports " + settings.rangeText() +
                            " — giving up. Restart app to recover.",
                        Log::Level::error);
        return;
    }
    const int delay = 1 << (r - 1);
    encoderlog::out("TCP server: retry " + std::to_string(r) + "/5 in " + std::to_string(delay) +
                        "s — killing stale processes on ports " + settings.rangeText(),
                    Log::Level::warning);
    auto clear = options_.clearStalePorts;
    const auto first = settings.basePort;
    const auto last = settings.lastPort();
    platform::dispatch::DispatchQueue::global(platform::dispatch::QoS::userInitiated).async([clear, first, last] {
        if (clear) clear(first, last);
        else clearStaleProgramPortHolders(first, last);
    });
    if (tcpServer_) tcpServer_->cancel();
    tcpServer_.reset();
    unbindablePorts_.clear();  // the next attempt probes the whole range again
    auto weakSelf = weak();
    retryTimer_ = std::make_unique<platform::dispatch::DispatchTimer>(encodeQueue_, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->stateLock_);
            if (self->retired_) return;
        }
        self->startTCPServer();
    });
    retryTimer_->schedule(std::chrono::seconds(delay), platform::dispatch::Duration::zero());
}

void H264CompositorEncoder::onNewConnection(const Connection& connection) {
    if (!connection->isLoopbackPeer()) {
        encoderlog::out("Rejected TCP connection from " + connection->remoteEndpoint() +
                            " — the program listener is local only",
                        Log::Level::warning);
        connection->cancel();
        return;
    }
    Connection previous;
    {
        std::lock_guard lock(stateLock_);
        if (retired_) {
            connection->cancel();
            return;
        }
        if (tcpConnection_ && compositorIsFeeding_) {
            encoderlog::out("Rejected new TCP connection — live broadcast in progress", Log::Level::warning);
            connection->cancel();
            return;
        }
        previous = std::move(tcpConnection_);
        tcpConnection_ = connection;
    }
    if (previous) previous->cancel();
    auto weakSelf = weak();
    std::weak_ptr<ProgramConnection> weakConnection = connection;
    connection->start(encodeQueue_, [weakSelf, weakConnection](ProgramConnection::State state, std::error_code error) {
        auto self = weakSelf.lock();
        auto connection = weakConnection.lock();
        if (self && connection) self->onConnectionState(connection, static_cast<int>(state), error);
    });
}

void H264CompositorEncoder::onConnectionState(const Connection& connection, int state, std::error_code error) {
    bool isCurrent;
    {
        std::lock_guard lock(stateLock_);
        isCurrent = tcpConnection_ == connection;
    }
    switch (static_cast<ProgramConnection::State>(state)) {
    case ProgramConnection::State::ready: {
        if (!isCurrent) return;  // replaced before it became ready
        tsMuxer_->reset();
        bool audio;
        {
            std::lock_guard lock(stateLock_);
            audio = audioEnabled_;
        }
        if (audio) stopAudio();
        {
            std::lock_guard lock(stateLock_);
            ptsAnchor_ = MediaTime{};
            lastPTS_ = MediaTime{};
        }
        dropProgramLeadOnNewConnection();
        resetUploadBacklogs();
        {
            std::lock_guard lock(stateLock_);
            forceKeyframeNext_ = true;
        }
        startAudio();
        startWarmup();
        setPipelineClientConnected(true);
        platform::dispatch::DispatchQueue::main().async(
            [] { platform::observe::NotificationCenter::defaultCenter().post(kAutoStartNotification); });
        return;
    }
    case ProgramConnection::State::waiting:
        encoderlog::out("FFmpeg client waiting: " + error.message(), Log::Level::warning);
        break;
    case ProgramConnection::State::failed:
        encoderlog::out("FFmpeg client disconnected (failed): " + error.message(), Log::Level::warning);
        break;
    case ProgramConnection::State::cancelled:
        encoderlog::out("FFmpeg client disconnected", Log::Level::info);
        break;
    }
    // A replaced client's end must not tear down its successor's state.
    if (isCurrent || [&] {
            std::lock_guard lock(stateLock_);
            return tcpConnection_ == nullptr;
        }())
        disconnectCleanup(connection);
}

void H264CompositorEncoder::disconnectCleanup(const Connection& connection) {
    {
        std::lock_guard lock(stateLock_);
        if (tcpConnection_ == connection) tcpConnection_.reset();
        if (tcpConnection_) return;  // a newer client is already in place
        compositorIsFeeding_ = false;
    }
    setPipelineClientConnected(false);
    stopAudio();
    resetUploadBacklogs();
}

void H264CompositorEncoder::signalReady(std::uint16_t port, std::int64_t bitrate) {
    writePortFile(options_.server, port);
    const auto state = secondTrackState();
    writeCapabilities(state.hevcActive, state.hevcBitrate);
    (void)bitrate;
}

void H264CompositorEncoder::writeCapabilities(bool hevc, std::int64_t hevcBitrate) {
    const auto state = secondTrackState();
    ProgramCapabilities c;
    c.width = width_;
    c.height = height_;
    c.fps = fps_;
    c.bitrateBps = effectiveBitrate();
    c.hevc = hevc;
    c.hevcBitrateBps = hevcBitrate;
    c.hevcCapable = !state.hevcRefused && streamHEVCForYouTubeEnabled();
    c.hd = state.hdCopyActive;
    c.hdCapable = !state.hdCopyRefused;
    c.writtenAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    writeCapabilityFile(options_.server, c);
}

void H264CompositorEncoder::stop() {
    {
        std::lock_guard lock(stateLock_);
        retired_ = true;
    }
    encodeQueue_.sync([this] {
        if (outputWatchdogTimer_) outputWatchdogTimer_->cancel();
        outputWatchdogTimer_.reset();
        if (retryTimer_) retryTimer_->cancel();
        retryTimer_.reset();
        stopWarmup();
        resetUploadBacklogs();
        resetProgramLead();
        stopAudio();
        std::shared_ptr<VideoCompressionSession> session;
        {
            std::lock_guard lock(stateLock_);
            ptsAnchor_ = MediaTime{};
            lastPTS_ = MediaTime{};
            session = std::move(compressionSession_);
            compressionSession_.reset();
        }
        if (session) {
            session->completeFrames();
            session->invalidate();
            EncoderHardware::forget(EncoderHardware::Role::stream);
        }
        std::shared_ptr<HEVCStreamTrack> track;
        {
            std::lock_guard lock(hevcLock_);
            track = std::move(hevcTrack_);
            hevcTrack_.reset();
        }
        if (track) {
            track->stop();
            clearSecondTrackActive();
        }
        Connection connection;
        std::shared_ptr<ProgramListener> server = std::move(tcpServer_);
        tcpServer_.reset();
        {
            std::lock_guard lock(stateLock_);
            connection = std::move(tcpConnection_);
            tcpConnection_.reset();
            compositorIsFeeding_ = false;
        }
        if (connection) {
            connection->cancel();
            setPipelineClientConnected(false);
        }
        if (server) server->cancel();
        tcpServerRetryCount_ = 0;
        tsMuxer_->reset();
    });
}

}  // namespace video
