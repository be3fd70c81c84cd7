#pragma once
// The main-thread object behind the broadcast controls: which scene is
// selected (active) and which is on air (broadcasting), whether the program
// output is playing, the connection state shown to the operator, the wired
// scene clients, the card-camera scene, window view state, and the state of
// the pipeline watchdog and of the compositor holds.
//
// Construction installs the view model's observers ("appDidFinishLoading",
// "AutoStartCompositor", "BroadcastStopped", "commentaryBoothEnabledChanged",
// the encoder stall and recovery notifications), each delivered on the main
// queue and holding the model weakly, the connection-state subscription that
// arms and disarms the pipeline watchdog, and starts the scene diagnostics.
// The broadcasting scene is persisted in the user defaults so a crashed show
// can be offered again at launch.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game/game_state_delegate.h"
#include "platform/observe/cancellable.h"
#include "platform/observe/notification_center.h"
#include "platform/observe/published.h"

class NativeStreamClient;
class StartupOrchestrator;
class VideoCompositor;
namespace platform {
class UserDefaults;
}
namespace platform::dispatch {
class DispatchTimer;
}
namespace features::health {
class SceneDiagnostics;
}

struct BroadcastConnectionState {
    enum class Kind { idle, connecting, live, failed };
    Kind kind = Kind::idle;
    std::string message;  // only for failed

    static BroadcastConnectionState idle() { return {Kind::idle, {}}; }
    static BroadcastConnectionState connecting() { return {Kind::connecting, {}}; }
    static BroadcastConnectionState live() { return {Kind::live, {}}; }
    static BroadcastConnectionState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool operator==(const BroadcastConnectionState&) const = default;
};

// The name a thermal state is logged by ("nominal" ... "critical", else
// "unknown(n)").
std::string thermalStateName(int rawState);

class OverlayViewModel : public GameStateDelegate, public std::enable_shared_from_this<OverlayViewModel> {
public:
    static constexpr const char* kLastBroadcastingSceneKey = "Feltcast.lastBroadcastingScene";
    static constexpr const char* kLastBroadcastingTimestampKey = "Feltcast.lastBroadcastingTimestamp";

    // What the view model runs that lives with the compositor and the
    // broadcast pipeline; each may be left empty.
    struct Hooks {
        std::function<void()> resumeSceneAfterCrash;
        std::function<void()> boothHoldUpdate;
        std::function<void(const platform::observe::Notification&)> encoderStalled;
        std::function<void()> encoderRecovered;
        // The compositor is running (for the program preview hold).
        std::function<bool()> isCompositing;
        // Starts compositing for the program preview.
        std::function<void()> startCompositorForPreview;
        // The pipeline work of going live and stopping, after the state moved.
        std::function<void()> pipelineStarted;
        std::function<void(std::int64_t scene)> sceneOnAir;
        std::function<void()> pipelineStopped;
    };
    // A USB scene camera bound to a scene, read under the camera's own lock.
    struct USBSceneCameraReading {
        std::uint64_t frameCount = 0;
        double lastFrameAt = 0;  // dispatch-clock seconds
        std::uint32_t locationID = 0;
    };
    // What the model reads of the cameras bound to scenes; each may be empty
    // (no such cameras yet).
    struct SceneCameras {
        std::function<std::optional<USBSceneCameraReading>(std::int64_t scene)> usbCamera;
        // The phone camera id bound to the scene's slot.
        std::function<std::optional<std::string>(std::int64_t scene)> camIDForSlot;
        // A phone camera bound to the scene's slot is steadily streaming.
        std::function<bool(std::int64_t scene)> livePhoneCamera;
        // The card-reading scene; the card-camera scene when empty.
        std::function<std::optional<std::int64_t>()> cardReadingScene;
        // The scene's tile is broken; then recovery is forced.
        std::function<bool(std::int64_t scene)> tileBroken;
        std::function<void(std::int64_t scene)> recoverBrokenScene;
    };
    struct Options {
        platform::UserDefaults* defaults = nullptr;  // UserDefaults::standard() when null
        platform::observe::NotificationCenter* center = nullptr;  // the default centre when null
        Hooks hooks;
        int thermalState = 0;  // the process's thermal state at construction
        // The program compositor the model drives; none: only the model's own
        // state moves (the application passes VideoCompositor::sharedPointer()).
        std::shared_ptr<VideoCompositor> compositor;
        SceneCameras cameras;
        // Tells the backend which scene is active; the POST to the local
        // engine through its readiness gate when empty.
        std::function<void(std::int64_t scene)> postActiveScene;
    };

    // Made with make(): the observers hold the model weakly.
    static std::shared_ptr<OverlayViewModel> make(Options options);
    static std::shared_ptr<OverlayViewModel> make() { return make(Options{}); }
    // A model without observers (callers that only read its state).
    OverlayViewModel();
    ~OverlayViewModel() override;

    // ---- Published state (main thread) ----
    platform::observe::Published<bool> isPlaying{false};
    platform::observe::Published<BroadcastConnectionState> broadcastConnectionState{BroadcastConnectionState::idle()};
    platform::observe::Published<std::int64_t> activeSceneNumber{1};
    platform::observe::Published<bool> isSceneFullscreen{false};
    platform::observe::Published<bool> isWindowFullscreen{false};
    platform::observe::Published<double> titleBarHeight{28.0};
    platform::observe::Published<std::string> lastAutoSwitchInfo{std::string()};
    platform::observe::Published<std::int64_t> sceneClientGeneration{0};

    // The scene on air. Writing stores, tells observers, then persists.
    std::optional<std::int64_t> broadcastingSceneNumber() const { return broadcastingScene_.get(); }
    void setBroadcastingSceneNumber(std::optional<std::int64_t> scene);
    platform::observe::Publisher<std::optional<std::int64_t>> broadcastingSceneNumberPublisher() const {
        return broadcastingScene_.publisher();
    }

    // ---- Plain state ----
    std::optional<std::int64_t> cardCameraSceneNumber;
    std::map<std::int64_t, std::shared_ptr<NativeStreamClient>> sceneClients;
    std::shared_ptr<features::health::SceneDiagnostics> sceneDiagnostics;
    std::weak_ptr<StartupOrchestrator> orchestrator;
    int observedThermalState = 0;
    bool previewHoldsCompositor = false;
    bool boothHoldsCompositor = false;

    // The pipeline watchdog's state (armed while live).
    static constexpr double pipelineStallThreshold = 10.0;
    static constexpr double pipelineRestartCooldown = 30.0;
    static constexpr int maxConsecutivePipelineRestarts = 3;
    static constexpr double consecutiveResetWindow = 300.0;
    std::optional<std::chrono::system_clock::time_point> lastPipelineAutoRestartAt;
    std::optional<std::chrono::system_clock::time_point> pipelineWatchdogArmedAt;
    int consecutivePipelineRestarts = 0;
    bool pipelineWatchdogGaveUp = false;
    bool observedEncoderStall = false;
    void armPipelineWatchdog();
    void disarmPipelineWatchdog();

    // ---- Broadcast control ----
    // "AutoStartCompositor": start playing if not, then put the active scene
    // on air if none is.
    void handleAutoStartCompositor();
    // "BroadcastStopped": tear the pipeline down (phones stay connected) and
    // keep the compositor for the program preview.
    void handleBroadcastStopped();
    void startStream();
    // Puts `scene` (the active scene when none) on air.
    void broadcastScene(std::optional<std::int64_t> scene = std::nullopt);
    void stopBroadcastPipeline(bool resetState);
    void keepCompositorForProgramPreview();
    // Polls every 0.5 s, 10 times, for the active scene's client, then goes
    // headless (overlay over black).
    void waitForSceneClient(int attempt);
    // Makes a scene active (the program follows while playing) and tells the backend.
    void activateScene(std::int64_t scene);
    // Offers the scene that was on air before an unexpected end, without going live.
    void resumeSceneAfterCrash();
    // Writes the active scene and runs the active-scene rule with the old value.
    void setActiveScene(std::int64_t scene);
    void applyActiveSceneRule(std::int64_t previous);

    // ---- Program scene switch ----
    // Moves the program to the scene's USB camera, phone or overlay-on-black.
    void switchProgramToScene(std::int64_t scene);
    bool sceneHasLivePhoneCamera(std::int64_t scene) const;

    // ---- Game state delegate ----
    void handleAutoSceneSwitch(const AutoSceneSwitchMessage& message) override;
    void setCardCameraScene(std::int64_t scene, bool absent) override;

    // The scene on program: the broadcasting one when set, else the active one.
    std::optional<std::int64_t> sceneOnProgram() const {
        auto broadcasting = broadcastingSceneNumber();
        return broadcasting ? broadcasting : std::optional<std::int64_t>(activeSceneNumber.get());
    }

    // The process-wide weak reference to the view model in use.
    static std::shared_ptr<OverlayViewModel> current();
    static void setCurrent(const std::shared_ptr<OverlayViewModel>& model);

private:
    void install();
    void followSwitch(std::int64_t scene);
    bool compositorIsCompositing() const;
    void persistBroadcastingScene(std::optional<std::int64_t> previous, std::optional<std::int64_t> now);

    Options options_;
    platform::observe::Published<std::optional<std::int64_t>> broadcastingScene_{std::nullopt};
    std::vector<platform::observe::Cancellable> observers_;
    std::vector<platform::observe::Cancellable> pipelineWatchdogCancellables_;
};
