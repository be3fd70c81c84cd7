#include "overlay/engine/graphic_style_manager.h"

#include <map>

#include "core/backend/account_store.h"
#include "core/services/log.h"
#include "core/services/project_paths.h"
#include "overlay/engine/hud_styles.h"
#include "platform/defaults/user_defaults.h"

namespace {

constexpr const char* kUseNative = "useNativeOverlay";
constexpr const char* kForBroadcast = "useNativeOverlayForBroadcast";
constexpr const char* kForShorts = "useNativeOverlayForShorts";

const char* text(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string_view rawValue(GraphicStyle style) {
    switch (style) {
        case GraphicStyle::classic: return "Classic";
        case GraphicStyle::premium: return "Premium";
        case GraphicStyle::verticalClassic: return "Vertical Classic";
        case GraphicStyle::verticalPremium: return "Vertical Premium";
    }
    return "Premium";
}

std::optional<GraphicStyle> graphicStyleFromRawValue(std::string_view text) {
    for (GraphicStyle style : allGraphicStyles)
        if (rawValue(style) == text) return style;
    return std::nullopt;
}

GraphicStyle graphicStyleFromStored(const std::optional<std::string>& stored) {
    if (stored && (*stored == "Vertical Premium" || *stored == "Vertical Classic")) return GraphicStyle::verticalPremium;
    return GraphicStyle::premium;
}

GraphicStyleManager& GraphicStyleManager::shared() {
    static GraphicStyleManager manager(Dependencies{
        nullptr, [] { return core::ProjectPaths::accountScopedData(); },
        [] { return core::backend::AccountManager::currentOperatorSub(); }});
    return manager;
}

GraphicStyleManager::GraphicStyleManager(Dependencies dependencies) : deps_(std::move(dependencies)) {
    auto& store = defaults();
    const GraphicStyle start = graphicStyleFromStored(store.string(styleDefaultsKey()));
    activeStyle.set(start);
    cachedProvider_ = providerFor(start);
    store.set(styleDefaultsKey(), std::string(rawValue(start)));
    // A switch never stored reads as its registered default, true.
    setUseNativeOverlay(store.boolean(kUseNative).value_or(true));
    setUseNativeOverlayForBroadcast(store.boolean(kForBroadcast).value_or(true));
    setUseNativeOverlayForShorts(store.boolean(kForShorts).value_or(true));
    const bool a = useNativeOverlay.get(), b = useNativeOverlayForBroadcast.get(), s = useNativeOverlayForShorts.get();
    Log::write(Log::general,
               std::string("[GraphicStyleManager] Native flags loaded from UserDefaults: useNativeOverlay=") + text(a) +
                   ", forBroadcast=" + text(b) + ", forShorts=" + text(s) + " (broadcast active: " + text(a && b) +
                   ", shorts active: " + text(a && s) + ")",
               Log::Level::default_);
}

platform::UserDefaults& GraphicStyleManager::defaults() const {
    return deps_.defaults ? *deps_.defaults : platform::UserDefaults::standard();
}

std::string GraphicStyleManager::styleDefaultsKey() const {
    if (deps_.accountScopedData && deps_.accountScopedData() && deps_.operatorSub)
        if (auto sub = deps_.operatorSub(); sub && !sub->empty()) return "selectedGraphicStyle." + *sub;
    return "selectedGraphicStyle";
}

std::shared_ptr<const overlay::hud::HUDStyleProvider> GraphicStyleManager::providerFor(GraphicStyle style) {
    static const auto registry = [] {
        auto classic = std::make_shared<const overlay::hud::ClassicHUDStyle>();
        auto premium = std::make_shared<const overlay::hud::PremiumHUDStyle>();
        return std::map<GraphicStyle, std::shared_ptr<const overlay::hud::HUDStyleProvider>>{
            {GraphicStyle::classic, classic},
            {GraphicStyle::premium, premium},
            {GraphicStyle::verticalClassic, classic},
            {GraphicStyle::verticalPremium, premium}};
    }();
    auto found = registry.find(style);
    return found != registry.end() ? found->second : registry.at(GraphicStyle::classic);
}

void GraphicStyleManager::setActiveStyle(GraphicStyle style) {
    if (activeStyle.get() == style) return;
    activeStyle.set(style);
    defaults().set(styleDefaultsKey(), std::string(rawValue(style)));
    cachedProvider_ = providerFor(style);
    Log::write(Log::general, "🎨 GraphicStyleManager: Switched to " + std::string(rawValue(style)),
               Log::Level::default_);
}

void GraphicStyleManager::setUseNativeOverlay(bool on) {
    useNativeOverlay.set(on);
    defaults().set(kUseNative, on);
}

void GraphicStyleManager::setUseNativeOverlayForBroadcast(bool on) {
    useNativeOverlayForBroadcast.set(on);
    defaults().set(kForBroadcast, on);
}

void GraphicStyleManager::setUseNativeOverlayForShorts(bool on) {
    useNativeOverlayForShorts.set(on);
    defaults().set(kForShorts, on);
}

bool GraphicStyleManager::nativeOverlayActiveForBroadcast() const {
    return useNativeOverlay.get() && useNativeOverlayForBroadcast.get() && !nativeOverlaySessionDisabled.load();
}
