#include "core/game/leaderboard.h"

#include "core/game/json_document.h"
#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

template <class Response, class Read>
platform::Result<Response, DecodeError> decodeAnswer(const json& body, Read read) {
    if (!body.is_object()) return platform::Err(DecodeError{"answer: expected object"});
    try {
        return read();
    } catch (const DecodeFailure& e) {
        return platform::Err(DecodeError{e.what()});
    }
}

template <class Response>
platform::Result<Response, DecodeError> parseThenDecode(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document) return platform::Err(document.error());
    return Response::decode(document->root());
}

void putIf(json& out, const char* key, const auto& optional) {
    if (optional) out[key] = *optional;
}

}  // namespace

platform::Result<LeaderboardResponse, DecodeError> LeaderboardResponse::decode(const json& body) {
    return decodeAnswer<LeaderboardResponse>(body, [&] {
        LeaderboardResponse r;
        const json* list = member(body, "leaderboard");
        if (!list) return r;
        if (!list->is_array()) fail("leaderboard", "array");
        r.leaderboard.emplace();
        for (const auto& entry : *list) {
            if (!entry.is_object()) fail("leaderboard", "array of objects");
            auto name = strictString(entry, "name");
            if (!name) fail("leaderboard.name", "string (required)");
            r.leaderboard->push_back(
                {*name, strictNumber(entry, "current_stack"), strictNumber(entry, "dollars_per_hour")});
        }
        return r;
    });
}
platform::Result<LeaderboardResponse, DecodeError> LeaderboardResponse::decodeBytes(std::string_view bytes) {
    return parseThenDecode<LeaderboardResponse>(bytes);
}

json LeaderboardEntry::encode() const {
    json out = {{"name", name}};
    putIf(out, "current_stack", currentStack);
    putIf(out, "dollars_per_hour", dollarsPerHour);
    return out;
}

json LeaderboardResponse::encode() const {
    json out = json::object();
    if (leaderboard) {
        json list = json::array();
        for (const auto& e : *leaderboard) list.push_back(e.encode());
        out["leaderboard"] = std::move(list);
    }
    return out;
}

platform::Result<PlayerStatsResponse, DecodeError> PlayerStatsResponse::decode(const json& body) {
    return decodeAnswer<PlayerStatsResponse>(body, [&] {
        PlayerStatsResponse r;
        const json* stats = member(body, "stats");
        if (!stats) return r;
        if (!stats->is_object()) fail("stats", "object");
        PlayerStats s;
        s.playerName = strictString(*stats, "player_name");
        s.handsPlayed = strictInt(*stats, "hands_played");
        s.netWinnings = strictNumber(*stats, "net_winnings");
        s.vpip = strictNumber(*stats, "vpip");
        s.pfr = strictNumber(*stats, "pfr");
        s.biggestPotWon = strictNumber(*stats, "biggest_pot_won");
        s.showdownPct = strictNumber(*stats, "showdown_pct");
        s.showdownWinPct = strictNumber(*stats, "showdown_win_pct");
        r.stats = s;
        return r;
    });
}
platform::Result<PlayerStatsResponse, DecodeError> PlayerStatsResponse::decodeBytes(std::string_view bytes) {
    return parseThenDecode<PlayerStatsResponse>(bytes);
}

json PlayerStats::encode() const {
    json out = json::object();
    putIf(out, "player_name", playerName);
    putIf(out, "hands_played", handsPlayed);
    putIf(out, "net_winnings", netWinnings);
    putIf(out, "vpip", vpip);
    putIf(out, "pfr", pfr);
    putIf(out, "biggest_pot_won", biggestPotWon);
    putIf(out, "showdown_pct", showdownPct);
    putIf(out, "showdown_win_pct", showdownWinPct);
    return out;
}

json PlayerStatsResponse::encode() const {
    json out = json::object();
    if (stats) out["stats"] = stats->encode();
    return out;
}
