#include "overlay/moments/moment_payloads.h"

#include <optional>

#include "core/game/json_fields.h"

namespace {

template <class Record>
platform::Result<Record, DecodeError> decodeObject(const nlohmann::json& value, const char* name) {
    if (!value.is_object()) return platform::Err(DecodeError{std::string(name) + ": expected object"});
    return Record{JsonValue(value)};
}

}  // namespace

namespace {
// One element of "seats": none when it is not an object, has no integer
// "seat_id", or has neither outs nor chop cards. A list holding anything but
// strings counts as empty as a whole.
std::optional<OutsPayload::Seat> lenientSeat(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = value.find("seat_id");
    if (id == value.end()) return std::nullopt;
    auto seatId = jsonfields::asInt64(*id);
    if (!seatId) return std::nullopt;
    auto cards = [&](const char* key) {
        auto member = value.find(key);
        if (member == value.end()) return std::vector<std::string>{};
        return jsonfields::asStringArray(*member).value_or(std::vector<std::string>{});
    };
    OutsPayload::Seat seat{*seatId, cards("outs"), cards("chop")};
    if (seat.outs.empty() && seat.chop.empty()) return std::nullopt;
    return seat;
}
}  // namespace

OutsPayload OutsPayload::decode(const nlohmann::json& value) {
    OutsPayload out;
    if (!value.is_object()) return out;
    if (auto board = value.find("board"); board != value.end()) out.boardIndex = jsonfields::asInt64(*board).value_or(0);
    if (auto street = value.find("street"); street != value.end() && street->is_string())
        out.street = street->get<std::string>();
    if (auto seats = value.find("seats"); seats != value.end() && seats->is_array()) {
        for (const auto& element : *seats)
            if (auto seat = lenientSeat(element)) out.seats.push_back(std::move(*seat));
    }
    return out;
}

nlohmann::json OutsPayload::encode() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : seats) list.push_back({{"seat_id", s.seatId}, {"outs", s.outs}, {"chop", s.chop}});
    return {{"board", boardIndex}, {"street", street}, {"seats", std::move(list)}};
}

platform::Result<TournamentPayoutPlace, DecodeError> TournamentPayoutPlace::decode(const nlohmann::json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"place: expected object"});
    TournamentPayoutPlace out;
    out.place = jsonfields::lenientInt(value, "place").value_or(0);
    out.amount = jsonfields::lenientNumber(value, "amount").value_or(0);
    return out;
}
nlohmann::json TournamentPayoutPlace::encode() const { return {{"place", place}, {"amount", amount}}; }

platform::Result<TournamentCashOut, DecodeError> TournamentCashOut::decode(const nlohmann::json& value) {
    return decodeObject<TournamentCashOut>(value, "cash_out");
}
nlohmann::json TournamentCashOut::encode() const { return fields.json(); }

platform::Result<TournamentBubbleBurst, DecodeError> TournamentBubbleBurst::decode(const nlohmann::json& value) {
    return decodeObject<TournamentBubbleBurst>(value, "bubble_burst");
}
nlohmann::json TournamentBubbleBurst::encode() const { return fields.json(); }

const std::vector<std::string>& supportedOverlayLanguages() {
    static const std::vector<std::string> languages{"en", "es", "pt-BR", "fr", "de", "it", "ru", "ja", "ko", "zh-Hans"};
    return languages;
}
