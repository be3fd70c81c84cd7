#include "cameras/phone/controls/phone_stream_capture.h"

#include "core/services/log.h"

PhoneStreamCapture& PhoneStreamCapture::shared() {
    static PhoneStreamCapture capture;
    return capture;
}

void PhoneStreamCapture::noteHand(std::optional<std::int64_t> handNumber, std::optional<std::string>,
                                  std::optional<std::int64_t> sceneOnProgram, double) {
    if (!enabled) return;
    if (handNumber) currentHand_ = handNumber;
    scene_ = sceneOnProgram;
}

void PhoneStreamCapture::closeNight() {
    if (!enabled) return;
    currentHand_.reset();
    Log::write(Log::video, "📱 Phone stream archive: night closed", Log::Level::info);
}
