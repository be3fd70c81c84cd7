#include "overlay/moments/hand_result.h"

#include <nlohmann/json.hpp>

#include "core/game/json_fields.h"
#include "overlay/moments/card_order.h"

namespace {

using nlohmann::json;
namespace jf = jsonfields;

// A list member read as a whole: the empty list when it is not an array or
// when any element fails; elements are never dropped one by one.
template <class T, class Decode>
std::vector<T> wholeList(const json& object, const char* key, Decode decode) {
    const json* list = jf::member(object, key);
    if (!list || !list->is_array()) return {};
    std::vector<T> out;
    out.reserve(list->size());
    for (const auto& element : *list) {
        auto item = decode(element);
        if (!item) return {};
        out.push_back(std::move(*item));
    }
    return out;
}

std::optional<std::vector<std::string>> asTexts(const json& v) { return jf::asStringArray(v); }
template <class R>
std::optional<R> okOrNone(platform::Result<R, DecodeError> r) {
    if (!r) return std::nullopt;
    return std::move(r).value();
}

std::vector<std::string> strings(const json& o, const char* key) {
    return jf::lenientStrings(o, key).value_or(std::vector<std::string>{});
}
std::string text(const json& o, const char* key) { return jf::lenientString(o, key).value_or(""); }
double number(const json& o, const char* key) { return jf::lenientNumber(o, key).value_or(0); }
bool flag(const json& o, const char* key) { return jf::lenientBool(o, key).value_or(false); }

platform::Err<DecodeError> notAnObject(const char* what) {
    return platform::Err(DecodeError{std::string(what) + ": expected object"});
}

}  // namespace

bool isVoid(HandResult::Outcome outcome) {
    return outcome == HandResult::Outcome::cancelled || outcome == HandResult::Outcome::waiting;
}

const char* rawValue(HandResult::Outcome outcome) {
    switch (outcome) {
        case HandResult::Outcome::win: return "win";
        case HandResult::Outcome::chop: return "chop";
        case HandResult::Outcome::split: return "split";
        case HandResult::Outcome::uncontested: return "uncontested";
        case HandResult::Outcome::cancelled: return "cancelled";
        case HandResult::Outcome::waiting: return "none";
    }
    return "win";
}

HandResult::Outcome handResultOutcome(const json& raw) {
    if (!raw.is_string()) return HandResult::Outcome::win;
    using O = HandResult::Outcome;
    for (O o : {O::win, O::chop, O::split, O::uncontested, O::cancelled, O::waiting})
        if (raw.get_ref<const std::string&>() == rawValue(o)) return o;
    return O::win;
}

platform::Result<HandResult::Game, DecodeError> HandResult::Game::decode(const json& v) {
    if (!v.is_object()) return notAnObject("game");
    Game g;
    g.variant = jf::lenientString(v, "variant").value_or("holdem");
    g.sb = number(v, "sb");
    g.bb = number(v, "bb");
    g.ante = number(v, "ante");
    g.tournament = flag(v, "tournament");
    g.doubleBoard = flag(v, "double_board");
    g.bombPot = flag(v, "bomb_pot");
    g.hiLo = flag(v, "hi_lo");
    g.runTwice = flag(v, "run_twice");
    g.bombAnte = number(v, "bomb_ante");
    return g;
}

json HandResult::Game::encode() const {
    json o = json::object();
    o["variant"] = variant;
    o["sb"] = sb;
    o["bb"] = bb;
    o["ante"] = ante;
    o["tournament"] = tournament;
    o["double_board"] = doubleBoard;
    o["bomb_pot"] = bombPot;
    o["hi_lo"] = hiLo;
    o["run_twice"] = runTwice;
    o["bomb_ante"] = bombAnte;
    return o;
}

platform::Result<HandResult::Taker, DecodeError> HandResult::Taker::decode(const json& v) {
    if (!v.is_object()) return notAnObject("taker");
    auto name = jf::lenientString(v, "name");
    if (!name) return platform::Err(DecodeError{"name: expected string"});
    return Taker{std::move(*name), number(v, "won"), number(v, "net")};
}

json HandResult::Taker::encode() const {
    json o = json::object();
    o["name"] = name;
    o["won"] = won;
    o["net"] = net;
    return o;
}

platform::Result<HandResult::Part, DecodeError> HandResult::Part::decode(const json& v) {
    if (!v.is_object()) return notAnObject("part");
    return Part{text(v, "board"), text(v, "pot"), text(v, "half"), strings(v, "winners"), text(v, "hand")};
}

json HandResult::Part::encode() const {
    json o = json::object();
    o["board"] = board;
    o["pot"] = pot;
    o["half"] = half;
    o["winners"] = winners;
    o["hand"] = hand;
    return o;
}

platform::Result<HandResult::Player, DecodeError> HandResult::Player::decode(const json& v) {
    if (!v.is_object()) return notAnObject("player");
    auto name = jf::lenientString(v, "name");
    if (!name) return platform::Err(DecodeError{"name: expected string"});
    Player p;
    p.name = std::move(*name);
    const auto received = strings(v, "hole");
    const auto order = cardSortPermutation(received);
    p.hole = applyPermutation(received, order);
    p.won = number(v, "won");
    p.net = number(v, "net");
    p.hands = strings(v, "hands");
    p.lows = strings(v, "lows");
    if (const json* lit = jf::member(v, "hole_lit"))
        if (auto positions = jf::asIntArray(*lit)) p.holeLit = remapCardIndices(*positions, order);
    p.took = jf::lenientBool(v, "took");
    return p;
}

json HandResult::Player::encode() const {
    json o = json::object();
    o["name"] = name;
    o["hole"] = hole;
    o["won"] = won;
    o["net"] = net;
    o["hands"] = hands;
    o["lows"] = lows;
    if (took) o["took"] = *took;
    if (holeLit) o["hole_lit"] = *holeLit;
    return o;
}

platform::Result<HandResult, DecodeError> HandResult::decode(const json& v) {
    if (!v.is_object()) return notAnObject("hand_result");
    HandResult r;
    r.handNumber = jf::lenientInt(v, "hand_number").value_or(0);
    r.nightHandNumber = jf::lenientInt(v, "night_hand_number");
    if (const json* game = jf::member(v, "game"))
        if (auto g = Game::decode(*game)) r.game = std::move(g).value();
    r.pot = number(v, "pot");
    if (const json* outcome = jf::member(v, "outcome")) r.outcome = handResultOutcome(*outcome);
    r.takers = wholeList<Taker>(v, "takers", [](const json& e) { return okOrNone(Taker::decode(e)); });
    r.hand = text(v, "hand");
    const auto hole = strings(v, "hole");
    r.hole = applyPermutation(hole, cardSortPermutation(hole));
    r.parts = wholeList<Part>(v, "parts", [](const json& e) { return okOrNone(Part::decode(e)); });
    r.boards = wholeList<std::vector<std::string>>(v, "boards", asTexts);
    r.lit = wholeList<std::optional<std::vector<std::int64_t>>>(
        v, "lit", [](const json& e) -> std::optional<std::optional<std::vector<std::int64_t>>> {
            if (e.is_null()) return std::optional<std::vector<std::int64_t>>{};
            auto positions = jf::asIntArray(e);
            if (!positions) return std::nullopt;
            return std::optional<std::vector<std::int64_t>>{std::move(*positions)};
        });
    r.players = wholeList<Player>(v, "players", [](const json& e) { return okOrNone(Player::decode(e)); });
    if (r.takers.empty() && !isVoid(r.outcome))
        return platform::Err(DecodeError{"takers: a result names nobody"});
    return r;
}

json HandResult::encode() const {
    json o = json::object();
    o["hand_number"] = handNumber;
    if (nightHandNumber) o["night_hand_number"] = *nightHandNumber;
    o["game"] = game.encode();
    o["pot"] = pot;
    o["outcome"] = rawValue(outcome);
    o["takers"] = json::array();
    for (const auto& t : takers) o["takers"].push_back(t.encode());
    o["hand"] = hand;
    o["hole"] = hole;
    o["parts"] = json::array();
    for (const auto& p : parts) o["parts"].push_back(p.encode());
    o["boards"] = json::array();
    for (const auto& b : boards) o["boards"].push_back(b);
    o["lit"] = json::array();
    for (const auto& l : lit) o["lit"].push_back(l ? json(*l) : json(nullptr));
    o["players"] = json::array();
    for (const auto& p : players) o["players"].push_back(p.encode());
    return o;
}
