#include "core/model/clip_records.h"

#include "core/game/json_fields.h"

using namespace jsonfields;

platform::Result<CasterMarkWire, DecodeError> CasterMarkWire::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"caster_mark: expected object"});
    return CasterMarkWire{JsonValue(value)};
}
json CasterMarkWire::encode() const { return fields.json(); }

platform::Result<ClipHandSummary, DecodeError> ClipHandSummary::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"clip_hands: expected object"});
    return ClipHandSummary{JsonValue(value)};
}
json ClipHandSummary::encode() const { return fields.json(); }

platform::Result<ClipWinnerWire, DecodeError> ClipWinnerWire::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"clip_winners: expected object"});
    try {
        auto seat = strictInt(value, "seat_id");
        auto name = strictString(value, "name");
        auto won = strictNumber(value, "won");
        if (!seat || !name) return platform::Err(DecodeError{"clip_winners: seat_id and name required"});
        return ClipWinnerWire{*seat, *name, won};
    } catch (const DecodeFailure& e) {
        return platform::Err(DecodeError{std::string("clip_winners.") + e.what()});
    }
}
json ClipWinnerWire::encode() const {
    json out = {{"seat_id", seatId}, {"name", name}};
    if (won) out["won"] = *won;
    return out;
}
