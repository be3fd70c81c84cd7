#include "core/game/game_snapshot.h"

#include "core/game/json_fields.h"

using namespace jsonfields;

namespace {

// Unwraps a nested record's result, failing the snapshot with its error.
template <class T>
T orFail(platform::Result<T, DecodeError> result, std::string_view key) {
    if (!result) throw DecodeFailure(std::string(key) + ": " + result.error().message);
    return std::move(result).value();
}

template <class T, class Decode>
std::optional<T> record(const json& o, std::string_view key, Decode decode) {
    const json* v = member(o, key);
    if (!v) return std::nullopt;
    return orFail<T>(decode(*v), key);
}

// An object whose every value converts; any other value fails the snapshot.
template <class T, class Convert>
std::optional<std::map<std::string, T>> strictMap(const json& o, std::string_view key, Convert convert) {
    const json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_object()) fail(key, "object");
    std::map<std::string, T> out;
    for (const auto& [name, element] : v->items()) {
        auto converted = convert(element);
        if (!converted) fail(std::string(key) + "." + name, "a valid value");
        out.emplace(name, std::move(*converted));
    }
    return out;
}

template <class Record>
auto recordConverter() {
    return [](const json& element) -> std::optional<Record> {
        auto r = Record::decode(element);
        if (!r) return std::nullopt;
        return std::move(r).value();
    };
}

template <class Record>
std::optional<std::vector<Record>> strictRecordList(const json& o, std::string_view key) {
    const json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) fail(key, "array");
    std::vector<Record> out;
    out.reserve(v->size());
    std::size_t index = 0;
    for (const auto& element : *v) {
        out.push_back(orFail<Record>(Record::decode(element), std::string(key) + "[" + std::to_string(index++) + "]"));
    }
    return out;
}

std::optional<std::vector<std::vector<std::string>>> strictBoards(const json& o, std::string_view key) {
    return strict(o, key, asStringArrays, "array of arrays of strings");
}

GameSnapshot decodeObject(const json& o) {
    GameSnapshot s;
    // Read in the key table's order.
    s.casterMark = record<CasterMarkWire>(o, "caster_mark", CasterMarkWire::decode);
    s.clipHands = strictMap<ClipHandSummary>(o, "clip_hands", recordConverter<ClipHandSummary>());
    s.clipPot = strictNumber(o, "clip_pot");
    s.clipWinners = strictRecordList<ClipWinnerWire>(o, "clip_winners");
    if (const json* v = member(o, "end_night")) s.endNight = EndNightPayload::decode(*v);
    s.adBreak = record<AdBreakWire>(o, "ad_break", AdBreakWire::decode);
    if (const json* v = member(o, "outs")) s.outs = OutsPayload::decode(*v);
    s.sevenTwoGame = record<SevenTwoGameWire>(o, "seven_two_game", SevenTwoGameWire::decode);
    s.streakGame = record<StreakGameWire>(o, "streak_game", StreakGameWire::decode);
    s.squidGame = record<SquidGameWire>(o, "squid_game", SquidGameWire::decode);
    s.standupGame = record<StandupGameWire>(o, "standup_game", StandupGameWire::decode);
    s.nitGame = record<NitGameWire>(o, "nit_game", NitGameWire::decode);
    s.seats = strictRecordList<Seat>(o, "seats");
    s.board = strictStrings(o, "board");
    s.pot = strictNumber(o, "pot");
    s.street = strictString(o, "street");
    s.button = strictInt(o, "button");
    s.blinds = record<Blinds>(o, "blinds", Blinds::decode);
    s.tournament = record<TournamentInfo>(o, "tournament", TournamentInfo::decode);
    s.currency = strictString(o, "currency");
    if (const json* v = member(o, "clock")) s.clock = SnapshotClockBlock::decode(*v);
    s.numSeats = strictInt(o, "num_seats");
    s.stateVersion = strictInt(o, "state_version");
    s.handNumber = strictInt(o, "hand_number");
    s.glintHandToken = strictString(o, "glint_hand_token");
    s.glintSeatGenerations = strictMap<std::int64_t>(o, "glint_seat_generations", asInt64);
    s.showLeaderboard = strictBool(o, "show_leaderboard");
    s.showVpip = strictBool(o, "show_vpip");
    s.autoStatsCards = strictBool(o, "auto_stats_cards");
    s.lockedStatsCards = strictStrings(o, "locked_stats_cards");
    s.activeStatsCard = strictString(o, "active_stats_card");
    s.activeStatsCards = strictStrings(o, "active_stats_cards");
    if (const json* v = member(o, "stats_cards")) s.statsCards = StatsCardsPayload::decode(*v);
    s.statsLayout = record<StatsLayoutRender>(o, "stats_layout", StatsLayoutRender::decode);
    s.currentBet = strictNumber(o, "current_bet");
    s.actionOn = strictInt(o, "action_on");
    s.sessionVpip = strictMap<SessionVPIPEntry>(o, "session_vpip", recordConverter<SessionVPIPEntry>());
    s.handPhase = strictString(o, "hand_phase");
    s.boardScanNeeded = strictString(o, "board_scan_needed");
    s.playerProfits = strictMap<PlayerProfitEntry>(o, "player_profits", recordConverter<PlayerProfitEntry>());
    s.payoutApplied = strictBool(o, "payout_applied");
    s.payoutDeltas = strictMap<double>(o, "payout_deltas", asDouble);
    s.boardCardsInPlay = strictBoards(o, "board_cards_in_play");
    s.gameMode = strictString(o, "game_mode");
    s.nextGameMode = strictString(o, "next_game_mode");
    s.boards = strictBoards(o, "boards");
    s.runoutStep = strictInt(o, "runout_step");
    s.runItTwice = record<RunItTwiceSnapshot>(o, "run_it_twice", RunItTwiceSnapshot::decode);
    s.bettingStructure = strictString(o, "betting_structure");
    s.isBombPot = strictBool(o, "is_bomb_pot");
    s.bombPotAmount = strictNumber(o, "bomb_pot_amount");
    s.saveClip = strictBool(o, "save_clip");
    return s;
}

template <class T>
void put(json& out, const char* key, const std::optional<T>& field) {
    if (!field) return;
    if constexpr (requires { field->encode(); }) {
        out[key] = field->encode();
    } else {
        out[key] = *field;
    }
}

template <class T>
void putMap(json& out, const char* key, const std::optional<std::map<std::string, T>>& field) {
    if (!field) return;
    json map = json::object();
    for (const auto& [name, value] : *field) {
        if constexpr (requires { value.encode(); }) {
            map[name] = value.encode();
        } else {
            map[name] = value;
        }
    }
    out[key] = std::move(map);
}

template <class T>
void putList(json& out, const char* key, const std::optional<std::vector<T>>& field) {
    if (!field) return;
    json list = json::array();
    for (const auto& value : *field) list.push_back(value.encode());
    out[key] = std::move(list);
}

}  // namespace

platform::Result<GameSnapshot, DecodeError> GameSnapshot::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"snapshot: expected object"});
    try {
        return decodeObject(value);
    } catch (const DecodeFailure& e) {
        return platform::Err(DecodeError{e.what()});
    }
}

platform::Result<GameSnapshot, DecodeError> GameSnapshot::decode(const JsonDocument& document) {
    return decode(document.root());
}

platform::Result<GameSnapshot, DecodeError> GameSnapshot::decodeBytes(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document) return platform::Err(document.error());
    return decode(document->root());
}

json GameSnapshot::encode() const {
    json out = json::object();
    put(out, "caster_mark", casterMark);
    putMap(out, "clip_hands", clipHands);
    put(out, "clip_pot", clipPot);
    putList(out, "clip_winners", clipWinners);
    put(out, "end_night", endNight);
    put(out, "ad_break", adBreak);
    put(out, "outs", outs);
    put(out, "seven_two_game", sevenTwoGame);
    put(out, "streak_game", streakGame);
    put(out, "squid_game", squidGame);
    put(out, "standup_game", standupGame);
    put(out, "nit_game", nitGame);
    putList(out, "seats", seats);
    put(out, "board", board);
    put(out, "pot", pot);
    put(out, "street", street);
    put(out, "button", button);
    put(out, "blinds", blinds);
    put(out, "tournament", tournament);
    put(out, "currency", currency);
    put(out, "clock", clock);
    put(out, "num_seats", numSeats);
    put(out, "state_version", stateVersion);
    put(out, "hand_number", handNumber);
    put(out, "glint_hand_token", glintHandToken);
    putMap(out, "glint_seat_generations", glintSeatGenerations);
    put(out, "show_leaderboard", showLeaderboard);
    put(out, "show_vpip", showVpip);
    put(out, "auto_stats_cards", autoStatsCards);
    put(out, "locked_stats_cards", lockedStatsCards);
    put(out, "active_stats_card", activeStatsCard);
    put(out, "active_stats_cards", activeStatsCards);
    put(out, "stats_cards", statsCards);
    put(out, "stats_layout", statsLayout);
    put(out, "current_bet", currentBet);
    put(out, "action_on", actionOn);
    putMap(out, "session_vpip", sessionVpip);
    put(out, "hand_phase", handPhase);
    put(out, "board_scan_needed", boardScanNeeded);
    putMap(out, "player_profits", playerProfits);
    put(out, "payout_applied", payoutApplied);
    putMap(out, "payout_deltas", payoutDeltas);
    put(out, "board_cards_in_play", boardCardsInPlay);
    put(out, "game_mode", gameMode);
    put(out, "next_game_mode", nextGameMode);
    put(out, "boards", boards);
    put(out, "runout_step", runoutStep);
    put(out, "run_it_twice", runItTwice);
    put(out, "betting_structure", bettingStructure);
    put(out, "is_bomb_pot", isBombPot);
    put(out, "bomb_pot_amount", bombPotAmount);
    put(out, "save_clip", saveClip);
    return out;
}

bool GameSnapshot::hasSideGames() const {
    return sevenTwoGame || streakGame || squidGame || standupGame || nitGame;
}

SnapshotHeader readSnapshotHeader(const JsonDocument& document) {
    const json& root = document.root();
    SnapshotHeader header;
    header.stateVersion = lenientInt(root, "state_version");
    header.ts = lenientNumber(root, "ts");
    header.actionOn = lenientInt(root, "action_on");
    return header;
}

std::optional<SideGamesWire> mergeSideGames(const std::optional<SideGamesWire>& stored, const GameSnapshot& snapshot) {
    if (!snapshot.hasSideGames()) return stored;
    SideGamesWire merged = stored.value_or(SideGamesWire{});
    if (snapshot.sevenTwoGame) merged.sevenTwo = snapshot.sevenTwoGame;
    if (snapshot.streakGame) merged.streak = snapshot.streakGame;
    if (snapshot.squidGame) merged.squid = snapshot.squidGame;
    if (snapshot.standupGame) merged.standup = snapshot.standupGame;
    if (snapshot.nitGame) merged.nit = snapshot.nitGame;
    return merged;
}
