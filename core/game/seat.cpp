#include "core/game/seat.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/game/json_fields.h"
#include "core/game/side_records.h"
#include "overlay/engine/format_amount.h"

using namespace jsonfields;

namespace {

std::string upperWithSpaces(std::string text) {
    for (char& c : text) {
        c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The object's member read as AnyCodable; none when missing.
std::optional<AnyCodable> anyMember(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return AnyCodable::decode(*it);
}

}  // namespace

std::string lastActionLabel(const json& value) {
    if (value.is_string()) return upperWithSpaces(value.get<std::string>());
    if (!value.is_object()) return {};

    std::optional<std::string> actionName;
    if (auto type = anyMember(value, "type"); type && type->text()) {
        actionName = *type->text();
    } else if (auto action = anyMember(value, "action"); action && action->text()) {
        actionName = *action->text();
    }
    if (!actionName) return {};

    double amount = 0;
    if (auto a = anyMember(value, "amount")) {
        if (auto* i = std::get_if<std::int64_t>(&a->value)) amount = static_cast<double>(*i);
        if (auto* d = std::get_if<double>(&a->value)) amount = *d;
    }
    std::int64_t raiseCount = 0;
    if (auto r = anyMember(value, "raise_count")) {
        if (auto* i = std::get_if<std::int64_t>(&r->value)) raiseCount = *i;
        // A fraction is truncated; one that cannot be a 64-bit integer counts as 0.
        if (auto* d = std::get_if<double>(&r->value); d && std::isfinite(*d) && std::fabs(*d) < 9.2e18) {
            raiseCount = static_cast<std::int64_t>(std::trunc(*d));
        }
    }

    const std::string amountText = formatAmountCompact(amount);
    const std::string n = lower(*actionName);
    if (n == "fold") return "FOLD";
    if (n == "check") return "CHECK";
    if (n == "call") return amount > 0 ? "CALL " + amountText : "CALL";
    if (n == "bet") return "BET " + amountText;
    if (n == "straddle") return "STRADDLE " + amountText;
    if (n == "raise") {
        if (raiseCount >= 3) return std::to_string(raiseCount) + "-BET " + amountText;
        return "RAISE " + amountText;
    }
    if (n == "all_in") return amount > 0 ? "ALL IN " + amountText : "ALL IN";
    std::string label = upperWithSpaces(*actionName);
    if (amount > 0) label += " " + amountText;
    return label;
}

platform::Result<Seat::CountCorrection, DecodeError> Seat::CountCorrection::decode(const json& value) {
    auto at = lenientNumber(value, "at");
    auto from = lenientNumber(value, "from");
    auto to = lenientNumber(value, "to");
    if (!value.is_object() || !at || !from || !to) {
        return platform::Err(DecodeError{"count_corrected: expected numbers at, from and to"});
    }
    return CountCorrection{*at, *from, *to};
}

json Seat::CountCorrection::encode() const { return {{"at", at}, {"from", from}, {"to", to}}; }

platform::Result<Seat, DecodeError> Seat::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"seat: expected object"});
    try {
        Seat s;
        auto id = strictInt(value, "seat_id");
        if (!id) fail("seat_id", "integer (required)");
        s.seatId = *id;
        s.cardsInPlay = lenientStrings(value, "cards_in_play");
        s.name = strictString(value, "name");
        s.cards = strictStrings(value, "cards");
        s.stack = strictNumber(value, "stack");
        s.position = strictString(value, "position");
        s.inHand = strictBool(value, "in_hand");
        s.winPercentage = strictNumber(value, "win_percentage");
        s.winPercentageBoards = lenient(value, "win_percentage_boards", asDoubleArray);
        if (const json* action = member(value, "last_action")) s.lastAction = lastActionLabel(*action);
        s.betThisRound = strictNumber(value, "bet_this_round");
        if (const json* correction = member(value, "count_corrected")) {
            if (auto c = CountCorrection::decode(*correction)) s.countCorrected = *c;
        }
        return s;
    } catch (const DecodeFailure& e) {
        return platform::Err(DecodeError{std::string("seat.") + e.what()});
    }
}

json Seat::encode() const {
    json out = json::object();
    out["seat_id"] = seatId;
    if (name) out["name"] = *name;
    if (cards) out["cards"] = *cards;
    if (stack) out["stack"] = *stack;
    if (position) out["position"] = *position;
    if (inHand) out["in_hand"] = *inHand;
    if (winPercentage) out["win_percentage"] = *winPercentage;
    if (winPercentageBoards) out["win_percentage_boards"] = *winPercentageBoards;
    if (lastAction) out["last_action"] = *lastAction;
    if (betThisRound) out["bet_this_round"] = *betThisRound;
    if (cardsInPlay) out["cards_in_play"] = *cardsInPlay;
    if (countCorrected) out["count_corrected"] = countCorrected->encode();
    return out;
}
