#include "core/game/stats_cards_payload.h"

#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

// A map read as a whole: one value of the wrong type empties it.
template <class T, class Convert>
std::map<std::string, T> readMap(const json& object, const char* key, Convert convert) {
    const json* map = member(object, key);
    if (!map || !map->is_object()) return {};
    std::map<std::string, T> out;
    for (const auto& [name, value] : map->items()) {
        auto converted = convert(value);
        if (!converted) return {};
        out.emplace(name, *converted);
    }
    return out;
}

template <class Record>
void readStory(const json& cards, const char* key, std::optional<Record>& field) {
    if (const json* value = member(cards, key)) {
        if (auto record = Record::decode(*value)) field = std::move(record).value();
    }
}

}  // namespace

StatsCardsPayload StatsCardsPayload::decode(const json& value) {
    StatsCardsPayload p;
    if (!value.is_object()) return p;
    p.rotationIndex = lenientInt(value, "rotation_index").value_or(0);
    p.gates = readMap<bool>(value, "gates", asBool);
    p.intervals = readMap<std::int64_t>(value, "intervals", asInt64);
    p.lastPot = lenientNumber(value, "last_pot").value_or(0);
    p.lastHandNumber = lenientInt(value, "hand_number").value_or(0);
    p.handsTonight = lenientInt(value, "hands_tonight").value_or(0);

    if (const json* director = member(value, "director"); director && director->is_object()) {
        auto order = lenientStrings(*director, "order");
        const json* sports = member(*director, "sports_order");
        auto sportsOrder = sports ? asStringArray(*sports) : std::nullopt;
        if (order && (!sports || sportsOrder)) {
            p.directorOrder = std::move(*order);
            p.sportsDirectorOrder = std::move(sportsOrder);
        }
    }
    if (const json* result = member(value, "hand_result")) {
        if (auto r = HandResult::decode(*result)) p.handResult = std::move(r).value();
    }

    const json* cards = member(value, "cards");
    if (!cards || !cards->is_object()) return p;
    if (const json* leaders = member(*cards, "leaders")) p.leaders = decodeStatsCardLeaders(*leaders);
    if (const json* pot = member(*cards, "biggest_pot")) p.biggestPot = StatsCardBiggestPot::decode(*pot);
    if (const json* hand = member(*cards, "hand_of_night")) p.handOfNight = StatsCardHandOfNight::decode(*hand);
    if (const json* spot = member(*cards, "spotlight")) p.spotlight = StatsCardSpotlight::decode(*spot);
#define FC_READ_STORY(key, field, Type) readStory(*cards, key, p.story.field);
    FC_STORY_FIELDS(FC_READ_STORY)
#undef FC_READ_STORY
    return p;
}

json StatsCardsPayload::encode() const {
    json out = json::object();
    out["rotation_index"] = rotationIndex;
    out["gates"] = json(gates);
    out["intervals"] = json(intervals);
    out["last_pot"] = lastPot;
    out["hand_number"] = lastHandNumber;
    out["hands_tonight"] = handsTonight;
    if (!directorOrder.empty() || sportsDirectorOrder) {
        json director = {{"order", directorOrder}};
        if (sportsDirectorOrder) director["sports_order"] = *sportsDirectorOrder;
        out["director"] = std::move(director);
    }
    if (handResult) out["hand_result"] = handResult->encode();
    json cards = json::object();
#define FC_WRITE_STORY(key, field, Type) \
    if (story.field) cards[key] = story.field->encode();
    FC_STORY_FIELDS(FC_WRITE_STORY)
#undef FC_WRITE_STORY
    if (leaders) cards["leaders"] = encodeStatsCardLeaders(*leaders);
    if (biggestPot) cards["biggest_pot"] = biggestPot->encode();
    if (handOfNight) cards["hand_of_night"] = handOfNight->encode();
    if (spotlight) cards["spotlight"] = spotlight->encode();
    out["cards"] = std::move(cards);
    return out;
}
