#include "core/game/side_records.h"

#include "core/game/json_document.h"
#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

template <class Record, class Read>
platform::Result<Record, DecodeError> guarded(const json& value, const char* name, Read read) {
    if (!value.is_object()) return platform::Err(DecodeError{std::string(name) + ": expected object"});
    try {
        return read();
    } catch (const DecodeFailure& e) {
        return platform::Err(DecodeError{std::string(name) + "." + e.what()});
    }
}

template <class T>
T required(const std::optional<T>& v, std::string_view key) {
    if (!v) fail(key, "a value (required)");
    return *v;
}

void putIf(json& out, const char* key, const auto& optional) {
    if (optional) out[key] = *optional;
}

}  // namespace

platform::Result<Blinds, DecodeError> Blinds::decode(const json& value) {
    return guarded<Blinds>(value, "blinds", [&] {
        return Blinds{strictNumber(value, "small_blind"), strictNumber(value, "big_blind"), strictNumber(value, "ante")};
    });
}
json Blinds::encode() const {
    json out = json::object();
    putIf(out, "small_blind", smallBlind);
    putIf(out, "big_blind", bigBlind);
    putIf(out, "ante", ante);
    return out;
}

platform::Result<SessionVPIPEntry, DecodeError> SessionVPIPEntry::decode(const json& value) {
    return guarded<SessionVPIPEntry>(value, "session_vpip", [&] {
        return SessionVPIPEntry{required(strictInt(value, "hands"), "hands"),
                                required(strictInt(value, "vpip_hands"), "vpip_hands"),
                                required(strictNumber(value, "vpip_pct"), "vpip_pct")};
    });
}
json SessionVPIPEntry::encode() const { return {{"hands", hands}, {"vpip_hands", vpipHands}, {"vpip_pct", vpipPct}}; }

platform::Result<PlayerProfitEntry, DecodeError> PlayerProfitEntry::decode(const json& value) {
    return guarded<PlayerProfitEntry>(value, "player_profits", [&] {
        PlayerProfitEntry e;
        e.name = required(strictString(value, "name"), "name");
        e.buyIn = strictNumber(value, "buy_in");
        e.cashOut = strictNumber(value, "cash_out");
        e.stack = strictNumber(value, "stack");
        e.profit = required(strictNumber(value, "profit"), "profit");
        return e;
    });
}
json PlayerProfitEntry::encode() const {
    json out = json::object();
    out["name"] = name;
    putIf(out, "buy_in", buyIn);
    putIf(out, "cash_out", cashOut);
    putIf(out, "stack", stack);
    out["profit"] = profit;
    return out;
}

platform::Result<RunItTwiceSnapshot, DecodeError> RunItTwiceSnapshot::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"run_it_twice: expected object"});
    RunItTwiceSnapshot r;
    r.active = lenientBool(value, "active").value_or(false);
    r.sharedCount = lenientInt(value, "shared_count").value_or(0);
    r.onAir = lenientString(value, "on_air");
    return r;
}
json RunItTwiceSnapshot::encode() const {
    json out = {{"active", active}, {"shared_count", sharedCount}};
    putIf(out, "on_air", onAir);
    return out;
}

SnapshotClockBlock SnapshotClockBlock::decode(const json& value) {
    return SnapshotClockBlock{member(value, "alerts") != nullptr};
}
json SnapshotClockBlock::encode() const { return json::object(); }

platform::Result<AutoSceneSwitchMessage, DecodeError> AutoSceneSwitchMessage::decode(const json& value) {
    return guarded<AutoSceneSwitchMessage>(value, "auto_scene_switch", [&] {
        AutoSceneSwitchMessage m;
        m.type = required(strictString(value, "type"), "type");
        m.sceneId = required(strictInt(value, "scene_id"), "scene_id");
        m.actionSeat = strictInt(value, "action_seat");
        m.targetSeat = strictInt(value, "target_seat");
        m.offset = strictInt(value, "offset");
        m.reason = strictString(value, "reason");
        return m;
    });
}
platform::Result<AutoSceneSwitchMessage, DecodeError> AutoSceneSwitchMessage::decodeBytes(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document) return platform::Err(document.error());
    return decode(document->root());
}
json AutoSceneSwitchMessage::encode() const {
    json out = {{"type", type}, {"scene_id", sceneId}};
    putIf(out, "action_seat", actionSeat);
    putIf(out, "target_seat", targetSeat);
    putIf(out, "offset", offset);
    putIf(out, "reason", reason);
    return out;
}

AnyCodable AnyCodable::decode(const json& value) {
    if (auto i = asInt64(value)) return AnyCodable{*i};
    if (value.is_number()) return AnyCodable{value.get<double>()};
    if (value.is_string()) return AnyCodable{value.get<std::string>()};
    if (value.is_boolean()) return AnyCodable{value.get<bool>()};
    return AnyCodable{};
}
json AnyCodable::encode() const {
    return std::visit([](const auto& v) { return json(v); }, value);
}
