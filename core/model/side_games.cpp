#include "core/model/side_games.h"

#include <cmath>

#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

platform::Err<DecodeError> notObject(const char* record) {
    return platform::Err(DecodeError{std::string(record) + ": expected object"});
}

// Seat ids: elements that are not whole numbers are dropped.
std::vector<std::int64_t> readSeatIds(const json& object, const char* key) {
    std::vector<std::int64_t> out;
    const json* list = member(object, key);
    if (!list || !list->is_array()) return out;
    for (const auto& element : *list) {
        if (auto id = asInt64(element)) out.push_back(*id);
    }
    return out;
}

// Squids: all member values must be numbers, else the map is empty. Member names
// must be decimal seat ids; counts are truncated and kept when at least 1. Of two
// names for one seat ("3" and "+3") the later in the object wins; a count beyond
// 64 bits is clamped.
std::map<std::int64_t, std::int64_t> readSquids(const json& object) {
    std::map<std::int64_t, std::int64_t> out;
    const json* map = member(object, "squids");
    if (!map || !map->is_object()) return out;
    for (const auto& [name, value] : map->items()) {
        if (!value.is_number()) return {};
    }
    for (const auto& [name, value] : map->items()) {
        auto seat = parseDecimalKey(name);
        if (!seat) continue;
        std::int64_t count;
        if (auto whole = asInt64(value)) {
            count = *whole;
        } else {
            double d = std::trunc(value.get<double>());
            if (!(d >= 1)) continue;
            count = d >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(d);
        }
        if (count <= 0) continue;
        out[*seat] = count;
    }
    return out;
}

std::optional<TableBonusWire> readLast(const json& object) {
    const json* last = member(object, "last");
    if (!last) return std::nullopt;
    auto bonus = TableBonusWire::decode(*last);
    if (!bonus) return std::nullopt;
    return std::move(bonus).value();
}

}  // namespace

platform::Result<TableBonusPayer, DecodeError> TableBonusPayer::decode(const json& v) {
    if (!v.is_object()) return notObject("payer");
    return TableBonusPayer{lenientInt(v, "seat_id").value_or(0), lenientString(v, "name").value_or(""),
                           lenientNumber(v, "paid").value_or(0)};
}
json TableBonusPayer::encode() const { return {{"name", name}, {"paid", paid}, {"seat_id", seatId}}; }

platform::Result<TableBonusWire, DecodeError> TableBonusWire::decode(const json& v) {
    if (!v.is_object()) return notObject("bonus");
    TableBonusWire w;
    w.winnerSeatId = lenientInt(v, "winner_seat_id").value_or(0);
    w.winnerName = lenientString(v, "winner_name").value_or("");
    w.amountPerPlayer = lenientNumber(v, "amount_per_player").value_or(0);
    w.totalBonus = lenientNumber(v, "total_bonus").value_or(0);
    if (const json* payers = member(v, "payers"); payers && payers->is_array()) {
        for (const auto& element : *payers) {
            if (auto payer = TableBonusPayer::decode(element)) w.payers.push_back(*payer);
        }
    }
    w.handNumber = lenientInt(v, "hand_number").value_or(0);
    return w;
}
json TableBonusWire::encode() const {
    json list = json::array();
    for (const auto& p : payers) list.push_back(p.encode());
    return {{"payers", std::move(list)}, {"winner_seat_id", winnerSeatId}, {"winner_name", winnerName},
            {"amount_per_player", amountPerPlayer}, {"total_bonus", totalBonus}, {"hand_number", handNumber}};
}

platform::Result<SevenTwoGameWire, DecodeError> SevenTwoGameWire::decode(const json& v) {
    if (!v.is_object()) return notObject("seven_two_game");
    return SevenTwoGameWire{readLast(v)};
}
json SevenTwoGameWire::encode() const {
    json out = json::object();
    if (last) out["last"] = last->encode();
    return out;
}

platform::Result<StreakGameWire, DecodeError> StreakGameWire::decode(const json& v) {
    if (!v.is_object()) return notObject("streak_game");
    return StreakGameWire{readLast(v), lenientInt(v, "count").value_or(0)};
}
json StreakGameWire::encode() const {
    json out = json::object();
    if (last) out["last"] = last->encode();
    out["count"] = count;
    return out;
}

platform::Result<SquidGameWire, DecodeError> SquidGameWire::decode(const json& v) {
    if (!v.is_object()) return notObject("squid_game");
    SquidGameWire w;
    w.active = lenientBool(v, "active").value_or(false);
    w.squids = readSquids(v);
    w.losers = readSeatIds(v, "losers");
    w.owed = lenientNumber(v, "owed").value_or(0);
    w.squidsLeft = lenientInt(v, "squids_left").value_or(0);
    return w;
}
json SquidGameWire::encode() const {
    json squidsOut = json::object();
    for (const auto& [seat, count] : squids) squidsOut[std::to_string(seat)] = count;
    return {{"active", active}, {"squids", std::move(squidsOut)}, {"losers", losers}, {"owed", owed},
            {"squids_left", squidsLeft}};
}

platform::Result<StandupGameWire, DecodeError> StandupGameWire::decode(const json& v) {
    if (!v.is_object()) return notObject("standup_game");
    StandupGameWire w;
    w.active = lenientBool(v, "active").value_or(false);
    w.amount = lenientNumber(v, "amount").value_or(0);
    w.sat = readSeatIds(v, "sat");
    w.loser = lenientInt(v, "loser");
    w.owed = lenientNumber(v, "owed").value_or(0);
    return w;
}
json StandupGameWire::encode() const {
    json out = {{"active", active}, {"amount", amount}, {"sat", sat}, {"owed", owed}};
    if (loser) out["loser"] = *loser;
    return out;
}

platform::Result<NitGameWire, DecodeError> NitGameWire::decode(const json& v) {
    if (!v.is_object()) return notObject("nit_game");
    NitGameWire w;
    w.active = lenientBool(v, "active").value_or(false);
    w.amount = lenientNumber(v, "amount").value_or(0);
    w.losers = readSeatIds(v, "losers");
    return w;
}
json NitGameWire::encode() const { return {{"active", active}, {"amount", amount}, {"losers", losers}}; }
