#include "cameras/phone/moq_manager/moq_camera_manager.h"

MoQCameraManager& MoQCameraManager::shared() {
    static MoQCameraManager manager;
    return manager;
}

MoQCameraManager::MoQCameraManager()
    : programAudioQueue_("com.kbx.moq.programaudio", platform::dispatch::QoS::userInitiated) {}

void MoQCameraManager::publishProgramVideo(std::vector<std::uint8_t> payload,
                                           std::optional<std::vector<std::uint8_t>> configurationRecord,
                                           std::uint64_t timestampMicros) {
    programAudioQueue_.async([this, payload = std::move(payload), record = std::move(configurationRecord),
                              timestampMicros] {
        (void)payload;
        (void)record;
        (void)timestampMicros;
        // No relay program publisher exists yet: the frame is counted and dropped.
        programVideoFramesOffered_.fetch_add(1);
    });
}
