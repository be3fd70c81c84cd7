#include "core/game/tournament_info.h"

#include <algorithm>

#include "core/game/json_fields.h"

using namespace jsonfields;

platform::Result<TournamentNextLevel, DecodeError> TournamentNextLevel::decode(const json& value) {
    auto sb = lenientNumber(value, "small_blind");
    auto bb = lenientNumber(value, "big_blind");
    auto ante = lenientNumber(value, "ante");
    auto isBreak = lenientBool(value, "is_break");
    if (!sb || !bb || !ante || !isBreak) {
        return platform::Err(DecodeError{"next: expected small_blind, big_blind, ante and is_break"});
    }
    return TournamentNextLevel{*sb, *bb, *ante, *isBreak};
}

json TournamentNextLevel::encode() const {
    return {{"small_blind", smallBlind}, {"big_blind", bigBlind}, {"ante", ante}, {"is_break", isBreak}};
}

namespace {

// An array of records or nulls: nulls dropped; any unreadable element empties the list.
template <class Record>
std::vector<Record> readList(const json& object, const char* key) {
    const json* list = member(object, key);
    if (!list || !list->is_array()) return {};
    std::vector<Record> out;
    for (const auto& element : *list) {
        if (element.is_null()) continue;
        auto record = Record::decode(element);
        if (!record) return {};
        out.push_back(std::move(record).value());
    }
    return out;
}

}  // namespace

platform::Result<TournamentInfo, DecodeError> TournamentInfo::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"tournament: expected object"});
    TournamentInfo t;
    t.enabled = lenientBool(value, "enabled").value_or(false);
    t.name = lenientString(value, "name").value_or("");
    t.kind = lenientString(value, "kind").value_or("");
    t.format = lenientString(value, "format").value_or("freezeout");
    t.bounty = lenientNumber(value, "bounty").value_or(0);
    t.buyIn = lenientNumber(value, "buy_in").value_or(0);
    t.completed = lenientBool(value, "completed").value_or(false);
    t.structureExhausted = lenientBool(value, "structure_exhausted").value_or(false);
    t.level = lenientInt(value, "level").value_or(0);
    t.smallBlind = lenientNumber(value, "small_blind").value_or(0);
    t.bigBlind = lenientNumber(value, "big_blind").value_or(0);
    t.ante = lenientNumber(value, "ante").value_or(0);
    t.isBreak = lenientBool(value, "is_break").value_or(false);
    t.levelEndsAt = lenientNumber(value, "level_ends_at").value_or(0);
    t.paused = lenientBool(value, "paused").value_or(false);
    t.remaining = lenientNumber(value, "remaining").value_or(0);
    t.playersRemaining = lenientInt(value, "players_remaining").value_or(0);
    t.playersStart = lenientInt(value, "players_start").value_or(0);
    t.averageStack = lenientNumber(value, "average_stack").value_or(0);
    if (const json* next = member(value, "next")) {
        if (auto n = TournamentNextLevel::decode(*next)) t.next = *n;
    }
    t.prizePool = lenientNumber(value, "prize_pool").value_or(0);

    t.places = readList<TournamentPayoutPlace>(value, "places");
    std::erase_if(t.places, [](const TournamentPayoutPlace& p) { return p.place <= 0; });
    std::stable_sort(t.places.begin(), t.places.end(),
                     [](const auto& a, const auto& b) { return a.place < b.place; });
    t.cashOuts = readList<TournamentCashOut>(value, "cash_outs");

    if (const json* burst = member(value, "bubble_burst")) {
        if (auto b = TournamentBubbleBurst::decode(*burst)) t.bubbleBurst = std::move(b).value();
    }
    return t;
}

json TournamentInfo::encode() const {
    json out = json::object();
    out["enabled"] = enabled;
    out["name"] = name;
    out["kind"] = kind;
    out["format"] = format;
    out["bounty"] = bounty;
    out["completed"] = completed;
    out["level"] = level;
    out["ante"] = ante;
    out["paused"] = paused;
    out["remaining"] = remaining;
    if (next) out["next"] = next->encode();
    json placesOut = json::array();
    for (const auto& p : places) placesOut.push_back(p.encode());
    out["places"] = std::move(placesOut);
    out["prize_pool"] = prizePool;
    json cashOutsOut = json::array();
    for (const auto& c : cashOuts) cashOutsOut.push_back(c.encode());
    out["cash_outs"] = std::move(cashOutsOut);
    if (bubbleBurst) out["bubble_burst"] = bubbleBurst->encode();
    out["structure_exhausted"] = structureExhausted;
    out["small_blind"] = smallBlind;
    out["big_blind"] = bigBlind;
    out["is_break"] = isBreak;
    out["level_ends_at"] = levelEndsAt;
    out["players_remaining"] = playersRemaining;
    out["players_start"] = playersStart;
    out["average_stack"] = averageStack;
    out["buy_in"] = buyIn;
    return out;
}
