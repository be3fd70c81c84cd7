#include "core/game/stats_card_records.h"

#include "core/game/json_fields.h"
#include "overlay/moments/card_order.h"

using namespace jsonfields;

namespace {

// Runs a wire-step reader; any mistyped member means no card.
template <class Read>
auto noCardOnFailure(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const DecodeFailure&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::int64_t>> strictInts(const json& o, std::string_view k) {
    return strict(o, k, asIntArray, "array of integers");
}

}  // namespace

std::optional<std::vector<StatsCardLeader>> decodeStatsCardLeaders(const json& value) {
    if (!value.is_array()) return std::nullopt;
    return noCardOnFailure([&]() -> std::optional<std::vector<StatsCardLeader>> {
        std::vector<StatsCardLeader> out;
        for (const auto& row : value) {
            if (!row.is_object()) return std::nullopt;
            out.push_back({strictString(row, "name").value_or(""), strictNumber(row, "net").value_or(0),
                           strictInt(row, "hands").value_or(0)});
        }
        return out;
    });
}

json encodeStatsCardLeaders(const std::vector<StatsCardLeader>& leaders) {
    json out = json::array();
    for (const auto& l : leaders) out.push_back({{"name", l.name}, {"net", l.net}, {"hands", l.hands}});
    return out;
}

std::optional<StatsCardBiggestPot> StatsCardBiggestPot::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    return noCardOnFailure([&]() -> std::optional<StatsCardBiggestPot> {
        StatsCardBiggestPot p;
        auto amount = strictNumber(value, "amount");
        p.winner = strictString(value, "winner");
        p.board = strictStrings(value, "board").value_or(std::vector<std::string>{});
        p.lit = strictInts(value, "lit");
        p.winners = strictStrings(value, "winners").value_or(std::vector<std::string>{});
        p.hole = strictStrings(value, "hole").value_or(std::vector<std::string>{});
        p.holeLit = strictInts(value, "hole_lit");
        p.streets = strict(value, "streets", asDoubleArray, "array of numbers");
        if (const json* top = member(value, "top")) {
            if (!top->is_array()) fail("top", "array");
            for (const auto& entry : *top) {
                if (!entry.is_object()) fail("top", "array of objects");
                auto topAmount = strictNumber(entry, "amount");
                auto topWinners = strictStrings(entry, "winners");
                if (!topAmount || !topWinners) fail("top", "amount and winners");
                p.top.push_back({*topAmount, *topWinners, strictInt(entry, "hand_number")});
            }
        }
        if (!amount) return std::nullopt;
        p.amount = *amount;
        return p;
    });
}

json StatsCardBiggestPot::encode() const {
    json out = json::object();
    out["amount"] = amount;
    if (winner) out["winner"] = *winner;
    out["board"] = board;
    if (lit) out["lit"] = *lit;
    if (!winners.empty()) out["winners"] = winners;
    if (!hole.empty()) out["hole"] = hole;
    if (streets) out["streets"] = *streets;
    if (!top.empty()) {
        json list = json::array();
        for (const auto& t : top) {
            json entry = {{"amount", t.amount}, {"winners", t.winners}};
            if (t.handNumber) entry["hand_number"] = *t.handNumber;
            list.push_back(std::move(entry));
        }
        out["top"] = std::move(list);
    }
    if (holeLit) out["hole_lit"] = *holeLit;
    return out;
}

std::optional<StatsCardHandOfNight> StatsCardHandOfNight::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    return noCardOnFailure([&]() -> std::optional<StatsCardHandOfNight> {
        auto player = strictString(value, "player");
        auto rankName = strictString(value, "rank_name");
        auto hole = strictStrings(value, "hole_cards").value_or(std::vector<std::string>{});
        auto board = strictStrings(value, "board").value_or(std::vector<std::string>{});
        auto bestFive = strictStrings(value, "best_five").value_or(std::vector<std::string>{});
        if (!player || !rankName) return std::nullopt;
        return StatsCardHandOfNight{*player, *rankName, applyPermutation(hole, cardSortPermutation(hole)),
                                    std::move(board), std::move(bestFive)};
    });
}

json StatsCardHandOfNight::encode() const {
    return {{"player", player}, {"board", board}, {"rank_name", rankName}, {"hole_cards", holeCards},
            {"best_five", bestFive}};
}

std::optional<StatsCardSpotlight> StatsCardSpotlight::decode(const json& value) {
    if (!value.is_object()) return std::nullopt;
    return noCardOnFailure([&]() -> std::optional<StatsCardSpotlight> {
        auto name = strictString(value, "name");
        auto hands = strictInt(value, "hands");
        StatsCardSpotlight s;
        s.net = strictNumber(value, "net").value_or(0);
        s.vpip = strictNumber(value, "vpip").value_or(0);
        s.pfr = strictNumber(value, "pfr").value_or(0);
        s.biggestPot = strictNumber(value, "biggest_pot").value_or(0);
        if (!name || !hands || *hands < 1) return std::nullopt;
        s.name = *name;
        s.hands = *hands;
        return s;
    });
}

json StatsCardSpotlight::encode() const {
    return {{"name", name}, {"hands", hands}, {"net", net}, {"vpip", vpip}, {"pfr", pfr}, {"biggest_pot", biggestPot}};
}
