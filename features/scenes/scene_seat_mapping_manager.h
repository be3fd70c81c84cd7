#pragma once
// Which seats each scene shows, which scenes air between hands and which one
// is the card camera, as the backend sets them. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/game/json_value.h"
#include "platform/observe/published.h"

class SceneSeatMappingManager {
public:
    static SceneSeatMappingManager& shared();

    using Mapping = std::map<std::int64_t, std::vector<std::int64_t>>;
    platform::observe::Published<Mapping> sceneToSeats{{}};
    platform::observe::Published<std::set<std::int64_t>> betweenHandsScenes{{}};
    platform::observe::Published<std::set<std::int64_t>> cardCameraScenes{{}};

    // Keys are scene numbers written as decimal text, values seat-number lists;
    // entries whose key or list does not read are left out.
    void ingestBackendMapping(const JsonValue& mapping);
    void setBetweenHandsScenes(const std::optional<std::vector<std::int64_t>>& scenes);
    void setCardCameraScene(std::optional<std::int64_t> scene);
};
