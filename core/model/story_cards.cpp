#include "core/model/story_cards.h"

#include <nlohmann/json.hpp>

template <class Kind>
platform::Result<StoryRecord<Kind>, DecodeError> StoryRecord<Kind>::decode(const nlohmann::json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"story: expected object"});
    return StoryRecord{JsonValue(value)};
}

template <class Kind>
nlohmann::json StoryRecord<Kind>::encode() const {
    return fields.json();
}

#define FC_INSTANTIATE_STORY(Type) template struct StoryRecord<Type##Kind>;
FC_STORY_RECORD_TYPES(FC_INSTANTIATE_STORY)
#undef FC_INSTANTIATE_STORY

const std::set<std::string>& defaultLockedStatsCards() {
    static const std::set<std::string> keys{"vpip", "leaders", "chip_counts", "biggest_pot"};
    return keys;
}
