#include "vision/glint/glint_hand_context.h"

#include "core/services/log.h"

GlintBlockedReads& GlintBlockedReads::shared() {
    static GlintBlockedReads reads;
    return reads;
}

void GlintBlockedReads::noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase,
                                 SeatCards cardsBySeat) {
    current_.handNumber = handNumber;
    current_.handPhase = std::move(handPhase);
    current_.cardsBySeat = std::move(cardsBySeat);
}

WebcamFrameCapture& WebcamFrameCapture::shared() {
    static WebcamFrameCapture capture;
    return capture;
}

void WebcamFrameCapture::noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string> handPhase,
                                  std::map<std::int64_t, std::int64_t> seatToWebcam, double) {
    if (!enabled) return;
    if (handNumber) currentHand_ = *handNumber;
    handPhase_ = std::move(handPhase);
    seatToWebcam_ = std::move(seatToWebcam);
}

void WebcamFrameCapture::closeNight() {
    if (!enabled) return;
    currentHand_ = noHand;
    Log::write(Log::glint, "📼 Frame capture: night closed", Log::Level::info);
}
