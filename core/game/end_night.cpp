#include "core/game/end_night.h"

#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

// Rows read as a whole: any element not an object, or any mistyped member,
// empties the list.
template <class Row, class ReadRow>
std::vector<Row> readRows(const json& object, const char* key, ReadRow readRow) {
    const json* list = member(object, key);
    if (!list || !list->is_array()) return {};
    std::vector<Row> out;
    try {
        for (const auto& element : *list) {
            if (!element.is_object()) return {};
            if (auto row = readRow(element)) out.push_back(std::move(*row));
        }
    } catch (const DecodeFailure&) {
        return {};
    }
    return out;
}

std::optional<EndNightBiggestPot> readPot(const json& object) {
    const json* pot = member(object, "biggest_pot");
    if (!pot || !pot->is_object()) return std::nullopt;
    try {
        auto amount = strictNumber(*pot, "pot");
        EndNightBiggestPot out;
        out.winner = strictString(*pot, "winner");
        out.winners = strictStrings(*pot, "winners").value_or(std::vector<std::string>{});
        out.handNumber = strictInt(*pot, "hand_number");
        if (!amount || !(*amount > 0)) return std::nullopt;
        out.pot = *amount;
        return out;
    } catch (const DecodeFailure&) {
        return std::nullopt;
    }
}

}  // namespace

EndNightPayload EndNightPayload::decode(const json& value) {
    EndNightPayload p;
    if (!value.is_object()) return p;
    p.players = readRows<EndNightPlayer>(value, "players", [](const json& row) -> std::optional<EndNightPlayer> {
        auto name = strictString(row, "name");
        auto net = strictNumber(row, "net");
        auto hands = strictInt(row, "hands");
        if (!name || name->empty()) return std::nullopt;
        return EndNightPlayer{*name, net.value_or(0), hands.value_or(0)};
    });
    p.hands = lenientInt(value, "hands").value_or(0);
    p.minutes = lenientNumber(value, "minutes").value_or(0);
    p.biggestPot = readPot(value);
    p.winner = lenientString(value, "winner");
    p.mode = lenientString(value, "mode").value_or("cash");
    p.currency = lenientString(value, "currency").value_or("$");
    p.holdSeconds = lenientInt(value, "hold_seconds").value_or(15);
    p.places = readRows<EndNightPlace>(value, "places", [](const json& row) -> std::optional<EndNightPlace> {
        auto place = strictInt(row, "place");
        auto name = strictString(row, "name");
        auto prize = strictNumber(row, "prize");
        if (!place || *place <= 0 || !name || name->empty()) return std::nullopt;
        return EndNightPlace{*place, *name, prize.value_or(0)};
    });
    p.entries = lenientInt(value, "entries").value_or(0);
    p.prizePool = lenientNumber(value, "prize_pool").value_or(0);
    return p;
}

json EndNightPayload::encode() const {
    json out = json::object();
    json playersOut = json::array();
    for (const auto& pl : players) playersOut.push_back({{"name", pl.name}, {"net", pl.net}, {"hands", pl.hands}});
    out["players"] = std::move(playersOut);
    out["hands"] = hands;
    out["minutes"] = minutes;
    if (biggestPot) {
        json pot = {{"pot", biggestPot->pot}};
        if (biggestPot->winner) pot["winner"] = *biggestPot->winner;
        if (!biggestPot->winners.empty()) pot["winners"] = biggestPot->winners;
        if (biggestPot->handNumber) pot["hand_number"] = *biggestPot->handNumber;
        out["biggest_pot"] = std::move(pot);
    }
    if (winner) out["winner"] = *winner;
    out["mode"] = mode;
    out["currency"] = currency;
    out["hold_seconds"] = holdSeconds;
    if (!places.empty()) {
        json placesOut = json::array();
        for (const auto& pl : places) placesOut.push_back({{"place", pl.place}, {"name", pl.name}, {"prize", pl.prize}});
        out["places"] = std::move(placesOut);
        out["entries"] = entries;
        out["prize_pool"] = prizePool;
    }
    return out;
}
