#include "overlay/moments/moment_payloads.h"

#include "core/game/json_fields.h"

namespace {

template <class Record>
platform::Result<Record, DecodeError> decodeObject(const nlohmann::json& value, const char* name) {
    if (!value.is_object()) return platform::Err(DecodeError{std::string(name) + ": expected object"});
    return Record{JsonValue(value)};
}

}  // namespace

OutsPayload OutsPayload::decode(const nlohmann::json& value) {
    return value.is_object() ? OutsPayload{JsonValue(value)} : OutsPayload{};
}
nlohmann::json OutsPayload::encode() const { return fields.json(); }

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

platform::Result<HandResult, DecodeError> HandResult::decode(const nlohmann::json& value) {
    return decodeObject<HandResult>(value, "hand_result");
}
nlohmann::json HandResult::encode() const { return fields.json(); }

const std::vector<std::string>& supportedOverlayLanguages() {
    static const std::vector<std::string> languages{"en", "es", "pt-BR", "fr", "de", "it", "ru", "ja", "ko", "zh-Hans"};
    return languages;
}
