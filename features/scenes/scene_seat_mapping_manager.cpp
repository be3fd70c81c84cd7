#include "features/scenes/scene_seat_mapping_manager.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "core/game/game_link_settings.h"
#include "core/services/log.h"
#include "platform/observe/notification_center.h"

namespace {
const char* const sourcesChanged = "VirtualAudioSourceRegistryDidChange";
}

SceneSeatMappingManager& SceneSeatMappingManager::shared() {
    static SceneSeatMappingManager manager;
    return manager;
}

void SceneSeatMappingManager::ingestBackendMapping(const JsonValue& mapping) {
    const auto& object = mapping.json();
    if (!object.is_object()) return;
    Mapping result;
    for (const auto& [key, value] : object.items()) {
        auto scene = game_link::parseDecimalInteger(key);
        if (!scene || !value.is_array()) continue;
        std::vector<std::int64_t> seats;
        bool readable = true;
        for (const auto& seat : value) {
            if (!seat.is_number_integer()) {
                readable = false;
                break;
            }
            seats.push_back(seat.get<std::int64_t>());
        }
        if (readable) result[*scene] = std::move(seats);
    }
    if (!sceneToSeats.setIfChanged(result)) return;
    platform::observe::NotificationCenter::defaultCenter().post(sourcesChanged);
    std::ostringstream text;
    text << "{";
    bool first = true;
    for (const auto& [scene, seats] : result) {
        text << (first ? "" : ", ") << scene << ": [";
        for (std::size_t i = 0; i < seats.size(); ++i) text << (i ? ", " : "") << seats[i];
        text << "]";
        first = false;
    }
    text << "}";
    Log::write(Log::video, "🎬 SceneSeatMapping: ingested backend mapping " + text.str(), Log::Level::info);
}

void SceneSeatMappingManager::setBetweenHandsScenes(const std::optional<std::vector<std::int64_t>>& scenes) {
    std::set<std::int64_t> positive;
    if (scenes) {
        for (auto scene : *scenes)
            if (scene > 0) positive.insert(scene);
    }
    betweenHandsScenes.setIfChanged(std::move(positive));
}

void SceneSeatMappingManager::setCardCameraScene(std::optional<std::int64_t> scene) {
    std::set<std::int64_t> scenes;
    if (scene) scenes.insert(*scene);
    if (cardCameraScenes.setIfChanged(std::move(scenes))) {
        platform::observe::NotificationCenter::defaultCenter().post(sourcesChanged);
    }
}
