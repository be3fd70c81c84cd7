#pragma once
// The operator health code's per-scene summary: once started it writes, every
// interval, one line per scene it was told about, so a support log shows how
// each scene's camera fared. Holds the overlay view model weakly and stops
// writing once the model is gone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform::dispatch {
class DispatchTimer;
}
class OverlayViewModel;

namespace features::health {

class SceneDiagnostics : public std::enable_shared_from_this<SceneDiagnostics> {
public:
    static constexpr int kIntervalSeconds = 60;

    explicit SceneDiagnostics(std::weak_ptr<OverlayViewModel> viewModel);
    ~SceneDiagnostics();

    // Starts the periodic summary once; later calls do nothing.
    void start();
    bool started() const { return timer_ != nullptr; }

    // Notes a scene's latest state, shown in the next summary.
    void note(std::int64_t scene, std::string state);
    // The summary line as it would be written now (empty without scenes).
    std::string summary() const;

private:
    void writeSummary();

    std::weak_ptr<OverlayViewModel> viewModel_;
    std::map<std::int64_t, std::string> perScene_;
    std::unique_ptr<platform::dispatch::DispatchTimer> timer_;
};

}  // namespace features::health
