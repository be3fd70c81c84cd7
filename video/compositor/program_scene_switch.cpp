// The program scene switch: what the program shows for a newly active scene.
// A scene without seats stays a local preview (unless it reads the cards); a
// USB scene camera that really delivers goes on air, else overlay-on-black; a
// phone goes on air through its wired client when data arrived recently or
// when its camera streams steadily; anything else is overlay-on-black with
// the reason in the log. Main thread only.
#include <cstdio>

#include "cameras/phone/controls/native_stream_client.h"
#include "core/services/log.h"
#include "features/scenes/scene_seat_mapping_manager.h"
#include "platform/dispatch/clock.h"
#include "video/compositor/overlay_view_model.h"
#include "video/compositor/video_compositor.h"

namespace {

constexpr std::uint64_t kUSBCameraMinimumFrames = 15;
constexpr double kFreshSeconds = 2.5;

void comp(const std::string& message, Log::Level level = Log::Level::info) {
    Log::write(Log::video, " COMP  │ " + message, level);
}

double nowSeconds() {
    return std::chrono::duration<double>(platform::dispatch::now().time_since_epoch()).count();
}

std::string seatList(const std::vector<std::int64_t>& seats) {
    std::string text = "[";
    for (std::size_t i = 0; i < seats.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(seats[i]);
    }
    return text + "]";
}

}  // namespace

void OverlayViewModel::followSwitch(std::int64_t scene) {
    if (broadcastingSceneNumber()) setBroadcastingSceneNumber(scene);
}

bool OverlayViewModel::sceneHasLivePhoneCamera(std::int64_t scene) const {
    return options_.cameras.livePhoneCamera && options_.cameras.livePhoneCamera(scene);
}

void OverlayViewModel::switchProgramToScene(std::int64_t scene) {
    const auto& cameras = options_.cameras;
    const auto mapping = SceneSeatMappingManager::shared().sceneToSeats.get();
    const auto entry = mapping.find(scene);
    const std::vector<std::int64_t> seats = entry != mapping.end() ? entry->second : std::vector<std::int64_t>{};
    const std::optional<std::int64_t> cardScene = cameras.cardReadingScene ? cameras.cardReadingScene()
                                                                           : cardCameraSceneNumber;
    if (seats.empty() && cardScene != scene) {
        comp("Scene " + std::to_string(scene) + " has no seats — not broadcasting it (local preview only)");
        return;
    }
    const bool live = sceneHasLivePhoneCamera(scene);
    auto compositor = options_.compositor;
    const int sceneNumber = static_cast<int>(scene);
    if (compositor) {
        compositor->noteSceneCut();
        compositor->setActiveRemoteCameraID(cameras.camIDForSlot ? cameras.camIDForSlot(scene) : std::nullopt);
    }
    const double now = nowSeconds();

    if (auto usb = cameras.usbCamera ? cameras.usbCamera(scene) : std::nullopt) {
        char key[16];
        std::snprintf(key, sizeof key, "usb_%08x", usb->locationID);
        if (usb->frameCount >= kUSBCameraMinimumFrames && now - usb->lastFrameAt < kFreshSeconds) {
            comp("Compositor switching to scene " + std::to_string(scene) + " (USB scene camera " + key + ")");
            followSwitch(scene);
            if (compositor) compositor->switchToUSBSceneCamera(sceneNumber, key);
        } else {
            comp("Scene " + std::to_string(scene) + " USB camera " + key + " not delivering yet (frames=" +
                     std::to_string(usb->frameCount) + ") — overlay-on-black",
                 Log::Level::warning);
            followSwitch(scene);
            if (compositor) compositor->switchToOverlayOnBlack(sceneNumber);
        }
        return;
    }

    std::shared_ptr<NativeStreamClient> client;
    if (auto found = sceneClients.find(scene); found != sceneClients.end()) client = found->second;
    if (client) {
        const auto lastData = client->lastDataReceivedTime();
        if (lastData && now - *lastData < kFreshSeconds) {
            comp("Compositor switching to scene " + std::to_string(scene));
            followSwitch(scene);
            if (compositor) compositor->switchScene(sceneNumber, client);
            return;
        }
        if (live) {
            comp("Compositor switching to scene " + std::to_string(scene) + " (remote-camera path)");
            followSwitch(scene);
            if (compositor) compositor->switchScene(sceneNumber, client);
            return;
        }
    }
    const std::string reason = !client                     ? "no camera"
                               : client->frameCount() > 0 ? "camera feed stale"
                                                           : "camera never connected";
    comp("Scene " + std::to_string(scene) + " has seats " + seatList(seats) + " — " + reason +
             " — switching broadcast to overlay-on-black",
         Log::Level::warning);
    followSwitch(scene);
    if (compositor) compositor->switchToOverlayOnBlack(sceneNumber);
}
