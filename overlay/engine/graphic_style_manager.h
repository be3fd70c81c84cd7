#pragma once
// The one place that decides how the player HUDs look and whether the native
// overlay draws the program: the selected graphic style with its HUD style
// provider, three persisted native-overlay switches, and a run-only switch
// set when the native overlay failed (never persisted; the next launch tries
// again). Main thread, except nativeOverlaySessionDisabled, which any
// thread may read.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "overlay/engine/graphic_style.h"
#include "overlay/engine/hud_style_provider.h"
#include "platform/observe/published.h"

namespace platform {
class UserDefaults;
}

class GraphicStyleManager {
public:
    struct Dependencies {
        platform::UserDefaults* defaults = nullptr;  // none: the standard store
        std::function<bool()> accountScopedData;
        std::function<std::optional<std::string>()> operatorSub;
    };

    static GraphicStyleManager& shared();
    explicit GraphicStyleManager(Dependencies dependencies);

    platform::observe::Published<GraphicStyle> activeStyle{GraphicStyle::premium};
    platform::observe::Published<bool> useNativeOverlay{false};
    platform::observe::Published<bool> useNativeOverlayForBroadcast{false};
    platform::observe::Published<bool> useNativeOverlayForShorts{false};
    std::atomic<bool> nativeOverlaySessionDisabled{false};

    // The setters run the change steps (persist, switch the provider, log).
    void setActiveStyle(GraphicStyle style);
    void setUseNativeOverlay(bool on);
    void setUseNativeOverlayForBroadcast(bool on);
    void setUseNativeOverlayForShorts(bool on);

    const overlay::hud::HUDStyleProvider& provider() const { return *cachedProvider_; }
    static std::shared_ptr<const overlay::hud::HUDStyleProvider> providerFor(GraphicStyle style);
    // The defaults key of the style, worked out anew on each read and write.
    std::string styleDefaultsKey() const;
    // Native overlay drawing the broadcast program: both switches on and not
    // failed in this run.
    bool nativeOverlayActiveForBroadcast() const;

private:
    platform::UserDefaults& defaults() const;
    Dependencies deps_;
    std::shared_ptr<const overlay::hud::HUDStyleProvider> cachedProvider_;
};
