#include "tools/backend-sim/show_script.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

namespace backend_sim {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::array<const char*, 9> kCast = {"Rowena", "Toby",   "Glen",  "Ivor",   "Una",
                                              "Corwin", "Marisol", "Finlay", "Abel"};
constexpr std::array<const char*, 13> kRanks = {"2", "3", "4",  "5", "6", "7", "8",
                                                "9", "10", "J", "Q", "K", "A"};
constexpr std::array<const char*, 4> kSuits = {"S", "H", "D", "C"};
// Made-hand names from weakest to strongest; the index orders hands of the night.
constexpr std::array<const char*, 6> kHandNames = {"Pair",     "Two Pair", "Three of a Kind",
                                                   "Straight", "Flush",    "Full House"};
constexpr std::array<const char*, 4> kCardRotation = {"leaders", "biggest_pot", "hand_of_night",
                                                      "spotlight"};
constexpr std::array<const char*, 6> kLatePositions = {"UTG", "UTG+1", "MP", "LJ", "HJ", "CO"};

struct Level {
    double smallBlind, bigBlind, ante;
};
constexpr std::array<Level, 8> kLevels = {{{100, 200, 0},
                                           {150, 300, 0},
                                           {200, 400, 400},
                                           {300, 600, 600},
                                           {400, 800, 800},
                                           {500, 1000, 1000},
                                           {700, 1400, 1400},
                                           {1000, 2000, 2000}}};
constexpr double kLevelSeconds = 300;  // script seconds per blind level
constexpr double kStartingStack = 20000;
constexpr double kBuyIn = 100;
constexpr int kPaidPlaces = 3;
constexpr std::array<double, kPaidPlaces> kPayoutShares = {0.5, 0.3, 0.2};
constexpr int kBustEvery = 6;  // every sixth hand of a night sends the short stack home
constexpr int kEndNightHoldSeconds = 15;

struct Player {
    int seat = 0;
    std::string name;
    double stack = kStartingStack;
    bool busted = false;
    std::string position;
    int hands = 0;
    int vpipHands = 0;
    double biggestPot = 0;
    // The current hand.
    std::vector<std::string> cards;
    bool inHand = false;
    bool allIn = false;
    bool vpipThisHand = false;
    double bet = 0;
    Json lastAction;  // null: no action this street
    std::optional<double> win;
    std::vector<double> winBoards;
    std::vector<std::string> cardsInPlay;
};

double roundTo(double value, double step) { return std::max(step, std::round(value / step) * step); }

double systemEpoch() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

struct ShowScript::State {
    ShowSettings settings;
    std::mt19937_64 rng;
    double startEpoch = 0;
    double scriptTime = 0;
    std::int64_t stateVersion = 0;
    std::deque<ShowStep> pending;
    std::vector<std::string> outbox;  // typed messages for the next step
    std::vector<Player> players;      // in seat order
    int numSeats = 0;

    // The night and its tournament.
    int night = 0;
    int handsThisNight = 0;
    int playersStart = 0;
    std::size_t level = 0;
    double levelEnds = 0;
    bool structureExhausted = false;
    bool completed = false;
    bool nightOver = false;
    double nightStart = 0;
    Json cashOuts = Json::array();
    Json endNight;

    // The current hand.
    int handNumber = 0;
    std::string gameMode = "holdem";
    std::string phase = "waiting";
    std::string street = "preflop";
    std::string boardScan;
    std::string handToken;
    std::vector<std::vector<std::string>> boards{{}};
    std::vector<std::string> deck;
    double pot = 0;
    double currentBet = 0;
    std::optional<int> actionOn;
    int button = 0;
    bool payoutApplied = false;
    bool saveClip = false;
    Json payoutDeltas = Json::object();
    Json boardCardsInPlay = Json::array();
    Json seatGenerations = Json::object();

    // Stats of the night.
    double lastPot = 0;
    int rotation = 0;
    double biggestPotAmount = 0;
    Json biggestPotCard;
    int bestHandClass = -1;
    Json handOfNightCard;

    explicit State(ShowSettings s) : settings(std::move(s)), rng(settings.seed) {
        if (!settings.wallClock) settings.wallClock = systemEpoch;
        startEpoch = settings.wallClock();
        numSeats = settings.seatCount >= 6 && settings.seatCount <= 9 ? settings.seatCount : randInt(6, 9);
        for (int seat = 1; seat <= numSeats; ++seat) {
            Player p;
            p.seat = seat;
            const auto index = static_cast<std::size_t>(seat - 1);
            p.name = index < settings.playerNames.size() ? settings.playerNames[index] : kCast[index];
            players.push_back(std::move(p));
        }
        button = players.front().seat;
        startNight();
    }

    int randInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    double rand01() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    const Level& blinds() const { return kLevels[level]; }

    void queueMessage(const OrderedJson& message) { outbox.push_back(message.dump()); }

    void emit(double holdSeconds, std::string summary) {
        ShowStep step;
        step.stateVersion = ++stateVersion;
        step.snapshot = snapshot().dump(-1, ' ', false, Json::error_handler_t::replace);
        step.messages = std::move(outbox);
        outbox.clear();
        step.holdSeconds = holdSeconds;
        step.summary = std::move(summary);
        pending.push_back(std::move(step));
        scriptTime += holdSeconds;
    }

    std::string handLabel() const { return "hand " + std::to_string(handNumber); }

    // ---- the night ----------------------------------------------------------

    void startNight() {
        ++night;
        handsThisNight = 0;
        level = 0;
        levelEnds = scriptTime + kLevelSeconds;
        structureExhausted = false;
        completed = false;
        nightOver = false;
        nightStart = scriptTime;
        cashOuts = Json::array();
        endNight = nullptr;
        biggestPotAmount = 0;
        biggestPotCard = nullptr;
        bestHandClass = -1;
        handOfNightCard = nullptr;
        for (auto& p : players) {
            Player fresh;
            fresh.seat = p.seat;
            fresh.name = p.name;
            p = std::move(fresh);
        }
        playersStart = static_cast<int>(players.size());
        clearHand();
        emit(2.0, "night " + std::to_string(night) + " seated");
    }

    void endTheNight() {
        completed = true;
        std::vector<const Player*> standing;
        for (const auto& p : players)
            if (!p.busted) standing.push_back(&p);
        std::stable_sort(standing.begin(), standing.end(),
                         [](const Player* a, const Player* b) { return a->stack > b->stack; });
        Json places = Json::array();
        int place = 1;
        for (const Player* p : standing) {
            if (place > kPaidPlaces) break;
            places.push_back({{"place", place}, {"name", p->name}, {"prize", prizeFor(place)}});
            ++place;
        }
        for (const auto& cashOut : cashOuts)
            places.push_back({{"place", cashOut["place"]}, {"name", cashOut["name"]}, {"prize", cashOut["prize"]}});

        std::vector<const Player*> byNet;
        for (const auto& p : players) byNet.push_back(&p);
        std::stable_sort(byNet.begin(), byNet.end(),
                         [](const Player* a, const Player* b) { return a->stack > b->stack; });
        Json rows = Json::array();
        for (const Player* p : byNet)
            rows.push_back({{"name", p->name}, {"net", p->stack - kStartingStack}, {"hands", p->hands}});

        endNight = {{"players", rows},
                    {"hands", handsThisNight},
                    {"minutes", (scriptTime - nightStart) / settings.speed / 60.0},
                    {"mode", "tournament"},
                    {"currency", "$"},
                    {"hold_seconds", kEndNightHoldSeconds},
                    {"places", places},
                    {"entries", playersStart},
                    {"prize_pool", prizePool()}};
        if (!standing.empty()) endNight["winner"] = standing.front()->name;
        if (!biggestPotCard.is_null())
            endNight["biggest_pot"] = {{"pot", biggestPotAmount},
                                       {"winner", biggestPotCard["winners"][0]},
                                       {"winners", biggestPotCard["winners"]},
                                       {"hand_number", biggestPotCard["hand_number_of_pot"]}};
        nightOver = true;
        emit(kEndNightHoldSeconds + 5.0, "night " + std::to_string(night) + " over");
    }

    double prizePool() const { return kBuyIn * playersStart; }
    double prizeFor(int place) const {
        return place >= 1 && place <= kPaidPlaces ? prizePool() * kPayoutShares[place - 1] : 0;
    }
    int playersRemaining() const {
        return static_cast<int>(std::count_if(players.begin(), players.end(), [](const Player& p) { return !p.busted; }));
    }

    // ---- one hand -----------------------------------------------------------

    void clearHand() {
        phase = "waiting";
        street = "preflop";
        boardScan.clear();
        boards.assign(1, {});
        pot = 0;
        currentBet = 0;
        actionOn.reset();
        payoutApplied = false;
        saveClip = false;
        payoutDeltas = Json::object();
        boardCardsInPlay = Json::array();
        for (auto& p : players) {
            p.cards.clear();
            p.inHand = p.allIn = p.vpipThisHand = false;
            p.bet = 0;
            p.lastAction = nullptr;
            p.win.reset();
            p.winBoards.clear();
            p.cardsInPlay.clear();
        }
    }

    std::vector<std::size_t> activeFrom(int seatAfter) const {
        std::vector<std::size_t> order;
        const auto start = static_cast<std::size_t>(std::find_if(players.begin(), players.end(),
                                                                 [&](const Player& p) { return p.seat > seatAfter; }) -
                                                    players.begin());
        for (std::size_t k = 0; k < players.size(); ++k) {
            const std::size_t i = (start + k) % players.size();
            if (!players[i].busted) order.push_back(i);
        }
        return order;
    }

    int inHandCount() const {
        return static_cast<int>(std::count_if(players.begin(), players.end(), [](const Player& p) { return p.inHand; }));
    }
    int canActCount() const {
        return static_cast<int>(
            std::count_if(players.begin(), players.end(), [](const Player& p) { return p.inHand && !p.allIn; }));
    }

    std::string dealCard() {
        std::string card = deck.back();
        deck.pop_back();
        return card;
    }

    // Moves chips so the player's bet this street reaches `target` (or all in).
    void putIn(Player& p, double target) {
        const double amount = std::min(std::max(0.0, target - p.bet), p.stack);
        p.stack -= amount;
        p.bet += amount;
        pot += amount;
        if (p.stack <= 0) {
            p.stack = 0;
            p.allIn = true;
        }
    }

    void planHand() {
        while (scriptTime >= levelEnds) {
            if (level + 1 < kLevels.size()) ++level;
            else structureExhausted = true;
            levelEnds += kLevelSeconds;
        }
        if (playersRemaining() < 2 || handsThisNight >= settings.nightHands) {
            endTheNight();
            return;
        }
        ++handNumber;
        ++handsThisNight;
        const bool doubleBoardOmaha = handsThisNight % 3 == 0;
        gameMode = doubleBoardOmaha ? "plo" : "holdem";
        clearHand();
        boards.assign(doubleBoardOmaha ? 2 : 1, {});

        auto order = activeFrom(button);  // first entry: the next button
        button = players[order.front()].seat;
        order = activeFrom(button);  // small blind first, button last
        if (order.size() == 2) std::rotate(order.begin(), order.begin() + 1, order.end());
        for (std::size_t k = 0; k < order.size(); ++k) {
            auto& p = players[order[k]];
            if (p.seat == button) p.position = "BTN";
            else if (k == 0) p.position = "SB";
            else if (k == 1) p.position = "BB";
            else p.position = kLatePositions[kLatePositions.size() - (order.size() - 1 - k)];
        }

        deck.clear();
        for (auto rank : kRanks)
            for (auto suit : kSuits) deck.push_back(std::string(rank) + suit);
        std::shuffle(deck.begin(), deck.end(), rng);
        for (auto i : order) {
            auto& p = players[i];
            p.inHand = true;
            ++p.hands;
            for (int c = 0; c < (doubleBoardOmaha ? 4 : 2); ++c) p.cards.push_back(dealCard());
            const std::string key = std::to_string(p.seat);
            seatGenerations[key] = seatGenerations.value(key, 0) + 1;
        }
        char token[40];
        std::snprintf(token, sizeof token, "sim-%d-%06x", handNumber, randInt(0, 0xffffff));
        handToken = token;

        auto& smallBlind = players[order[0]];
        auto& bigBlind = players[order[1]];
        putIn(smallBlind, blinds().smallBlind);
        smallBlind.lastAction = {{"action", "post_blind"}, {"amount", smallBlind.bet}};
        putIn(bigBlind, blinds().bigBlind);
        bigBlind.lastAction = {{"action", "post_blind"}, {"amount", bigBlind.bet}};
        if (blinds().ante > 0) {  // big-blind ante, straight into the pot
            const double ante = std::min(blinds().ante, bigBlind.stack);
            bigBlind.stack -= ante;
            pot += ante;
        }
        currentBet = blinds().bigBlind;
        phase = "gather_cards";
        emit(1.5, handLabel() + " dealt");
        phase = "active";

        // A scheduled bust: the short stack shoves and the big stack calls.
        std::optional<int> buster, caller;
        if (handsThisNight % kBustEvery == 0 && playersRemaining() > 3) {
            auto shortest = std::min_element(order.begin(), order.end(),
                                             [&](auto a, auto b) { return players[a].stack + players[a].bet < players[b].stack + players[b].bet; });
            auto tallest = std::max_element(order.begin(), order.end(),
                                            [&](auto a, auto b) { return players[a].stack < players[b].stack; });
            if (shortest != tallest) {
                buster = players[*shortest].seat;
                caller = players[*tallest].seat;
            }
        }

        std::vector<std::size_t> preflop(order.begin() + 2, order.end());
        preflop.insert(preflop.end(), order.begin(), order.begin() + 2);
        bettingRound(preflop, true, buster, caller);

        const std::array<std::pair<const char*, int>, 3> streets = {{{"flop", 3}, {"turn", 1}, {"river", 1}}};
        for (const auto& [name, count] : streets) {
            if (inHandCount() <= 1) break;
            boardScan = name;
            emit(0.8, handLabel() + " " + name + " scan");
            boardScan.clear();
            for (auto& board : boards)
                for (int c = 0; c < count; ++c) board.push_back(dealCard());
            street = name;
            currentBet = 0;
            for (auto& p : players) {
                p.bet = 0;
                if (p.inHand && !p.allIn) p.lastAction = nullptr;
            }
            assignEquities();
            std::string line = handLabel() + " " + name + ":";
            for (const auto& board : boards) {
                line += " [";
                for (std::size_t c = 0; c < board.size(); ++c) line += (c ? " " : "") + board[c];
                line += "]";
            }
            queueMessage({{"type", "board_read_note"}, {"line", line}});
            emit(1.2, handLabel() + " " + name);
            if (canActCount() >= 2) bettingRound(order, false, std::nullopt, std::nullopt);
        }
        finishHand(caller);
    }

    void bettingRound(const std::vector<std::size_t>& order, bool preflop, std::optional<int> buster,
                      std::optional<int> caller) {
        std::deque<std::size_t> toAct;
        for (auto i : order)
            if (players[i].inHand && !players[i].allIn) toAct.push_back(i);
        int raises = 0;
        bool announced = false;
        auto nextToAct = [&]() -> std::optional<int> {
            for (auto i : toAct)
                if (players[i].inHand && !players[i].allIn) return players[i].seat;
            return std::nullopt;
        };
        while (!toAct.empty() && inHandCount() > 1) {
            const std::size_t index = toAct.front();
            toAct.pop_front();
            Player& p = players[index];
            if (!p.inHand || p.allIn) continue;
            if (canActCount() == 1 && p.bet >= currentBet) break;  // nobody left to bet against
            if (!announced) {
                actionOn = p.seat;
                queueMessage({{"type", "auto_scene_switch"},
                              {"scene_id", 1 + (p.seat - 1) % 4},
                              {"action_seat", p.seat},
                              {"reason", "action"}});
                emit(0.9, handLabel() + " " + street + " seat " + std::to_string(p.seat) + " to act");
                announced = true;
            }
            const double toCall = currentBet - p.bet;
            const double before = currentBet;
            p.lastAction = nullptr;  // this action replaces the last one shown
            if (buster && (p.seat == *buster || p.seat == *caller)) {
                putIn(p, p.seat == *buster ? p.bet + p.stack : std::max(currentBet, p.bet));
                p.vpipThisHand = true;
            } else if (buster) {
                if (toCall <= 0) {
                    p.lastAction = "check";
                } else {
                    p.inHand = false;
                    p.lastAction = "fold";
                }
            } else if (toCall <= 0) {
                if (rand01() < (preflop ? 0.1 : 0.4)) {
                    const double target = preflop ? currentBet * 3 : roundTo(pot * (0.33 + rand01() * 0.33), blinds().bigBlind);
                    putIn(p, target);
                    p.vpipThisHand = p.vpipThisHand || preflop;
                } else {
                    p.lastAction = "check";
                }
            } else if (rand01() < (preflop ? 0.5 : inHandCount() > 2 ? 0.6 : 0.4) && (inHandCount() > 2 || rand01() < 0.3)) {
                p.inHand = false;
                p.lastAction = "fold";
            } else if (raises < (preflop ? 2 : 1) && rand01() < 0.12) {
                putIn(p, roundTo(currentBet * (preflop ? 3 : 2.5), blinds().bigBlind));
                p.vpipThisHand = p.vpipThisHand || preflop;
            } else {
                putIn(p, currentBet);
                p.vpipThisHand = p.vpipThisHand || preflop;
            }
            if (p.inHand && p.lastAction.is_null()) {
                if (p.allIn) p.lastAction = {{"type", "all_in"}, {"amount", p.bet}};
                else if (p.bet > before && before > 0) p.lastAction = {{"type", "raise"}, {"amount", p.bet}, {"raise_count", raises + (preflop ? 2 : 1)}};
                else if (p.bet > before) p.lastAction = {{"type", "bet"}, {"amount", p.bet}};
                else p.lastAction = {{"type", "call"}, {"amount", p.bet}};
            }
            if (p.bet > before) {
                currentBet = p.bet;
                ++raises;
                toAct.clear();
                const auto pos = static_cast<std::size_t>(std::find(order.begin(), order.end(), index) - order.begin());
                for (std::size_t k = 1; k < order.size(); ++k) {
                    const std::size_t other = order[(pos + k) % order.size()];
                    if (players[other].inHand && !players[other].allIn) toAct.push_back(other);
                }
            }
            actionOn = nextToAct();
            emit(1.0, handLabel() + " " + street + " seat " + std::to_string(p.seat) + " acts");
        }
        actionOn.reset();
    }

    void assignEquities() {
        std::vector<Player*> contenders;
        for (auto& p : players)
            if (p.inHand) contenders.push_back(&p);
        for (auto* p : contenders) p->winBoards.assign(boards.size(), 0);
        for (std::size_t b = 0; b < boards.size(); ++b) {
            std::vector<double> weights;
            double total = 0;
            for (std::size_t k = 0; k < contenders.size(); ++k) total += weights.emplace_back(0.2 + rand01());
            for (std::size_t k = 0; k < contenders.size(); ++k)
                contenders[k]->winBoards[b] = std::round(weights[k] / total * 1000) / 10;
        }
        for (auto* p : contenders) {
            double sum = 0;
            for (double w : p->winBoards) sum += w;
            p->win = std::round(sum / static_cast<double>(boards.size()) * 10) / 10;
        }
    }

    void finishHand(std::optional<int> fixedWinner) {
        std::vector<Player*> contenders;
        for (auto& p : players)
            if (p.inHand) contenders.push_back(&p);
        std::vector<Player*> boardWinners;
        if (contenders.size() > 1) {
            for (auto& board : boards)
                while (board.size() < 5) board.push_back(dealCard());
            for (std::size_t b = 0; b < boards.size(); ++b) {
                Player* winner = contenders[static_cast<std::size_t>(randInt(0, static_cast<int>(contenders.size()) - 1))];
                if (fixedWinner)
                    for (auto* c : contenders)
                        if (c->seat == *fixedWinner) winner = c;
                boardWinners.push_back(winner);
                boardCardsInPlay.push_back(Json::array({boards[b][0], boards[b][2], boards[b][4]}));
            }
            for (auto* c : contenders) {
                c->winBoards.assign(boards.size(), 0);
                for (std::size_t b = 0; b < boards.size(); ++b)
                    if (boardWinners[b] == c) c->winBoards[b] = 100;
                double sum = 0;
                for (double w : c->winBoards) sum += w;
                c->win = sum / static_cast<double>(boards.size());
            }
            for (auto* w : boardWinners)
                if (w->cardsInPlay.empty()) w->cardsInPlay = {w->cards[0], w->cards[1]};
            phase = "showdown";
            street = "showdown";
            actionOn.reset();
            emit(2.5, handLabel() + " showdown");
        } else {
            boardWinners.assign(boards.size(), contenders.front());
        }

        // Payout: each board's share of the pot to its winner.
        const double share = pot / static_cast<double>(boards.size());
        for (auto* w : boardWinners) {
            w->stack += share;
            const std::string key = std::to_string(w->seat);
            payoutDeltas[key] = payoutDeltas.value(key, 0.0) + share;
        }
        payoutApplied = true;
        saveClip = contenders.size() > 1;
        lastPot = pot;
        for (auto& p : players) {
            if (p.vpipThisHand) ++p.vpipHands;
            if (p.win && boardWinners.front() == &p) p.biggestPot = std::max(p.biggestPot, pot);
        }
        Player* mainWinner = boardWinners.front();
        if (pot > biggestPotAmount) {
            biggestPotAmount = pot;
            Json winners = Json::array();
            for (auto* w : boardWinners)
                if (std::find(winners.begin(), winners.end(), w->name) == winners.end()) winners.push_back(w->name);
            biggestPotCard = {{"amount", pot},   {"board", boards[0]},        {"winners", winners},
                              {"hole", mainWinner->cards}, {"hand_number_of_pot", handNumber}};
            if (winners.size() == 1) biggestPotCard["winner"] = mainWinner->name;
        }
        if (contenders.size() > 1) {
            const int handClass = randInt(0, static_cast<int>(kHandNames.size()) - 1);
            if (handClass > bestHandClass) {
                bestHandClass = handClass;
                handOfNightCard = {{"player", mainWinner->name},
                                   {"rank_name", kHandNames[static_cast<std::size_t>(handClass)]},
                                   {"hole_cards", mainWinner->cards},
                                   {"board", boards[0]},
                                   {"best_five", {boards[0][0], boards[0][2], boards[0][4], mainWinner->cards[0], mainWinner->cards[1]}}};
            }
        }
        ++rotation;
        queueMessage({{"type", "stats_cards_state"},
                      {"auto", true},
                      {"active_cards", OrderedJson::array({activeCard()})},
                      {"locked", OrderedJson::array({"vpip", "leaders", "chip_counts", "biggest_pot"})}});
        emit(3.0, handLabel() + " paid");

        // Busted players leave the table before the next hand.
        const int remainingBefore = playersRemaining();
        int busts = 0;
        for (auto* c : contenders) {
            if (c->stack > 0) continue;
            c->busted = true;
            const int place = remainingBefore - busts++;
            if (place <= kPaidPlaces)
                cashOuts.push_back({{"seat_id", c->seat}, {"name", c->name}, {"place", place},
                                    {"prize", prizeFor(place)}, {"knockouts", 0},
                                    {"by", mainWinner->name}, {"hand", handNumber}});
            queueMessage({{"type", "seat_cleared"}, {"seat", c->seat}});
        }
        clearHand();
        emit(2.0, handLabel() + " over");
    }

    std::string activeCard() const { return kCardRotation[static_cast<std::size_t>(rotation) % kCardRotation.size()]; }

    // ---- the snapshot ---------------------------------------------------------

    Json seatJson(const Player& p) const {
        Json seat = {{"seat_id", p.seat},       {"name", p.name},          {"stack", p.stack},
                     {"position", p.position},  {"in_hand", p.inHand},     {"cards", p.cards},
                     {"bet_this_round", p.bet}};
        if (!p.lastAction.is_null()) seat["last_action"] = p.lastAction;
        if (p.win) seat["win_percentage"] = *p.win;
        if (boards.size() > 1 && !p.winBoards.empty()) seat["win_percentage_boards"] = p.winBoards;
        if (!p.cardsInPlay.empty()) seat["cards_in_play"] = p.cardsInPlay;
        return seat;
    }

    Json tournamentJson() const {
        const int remaining = playersRemaining();
        double chips = 0;
        for (const auto& p : players)
            if (!p.busted) chips += p.stack + p.bet;
        Json places = Json::array();
        for (int place = 1; place <= kPaidPlaces; ++place) places.push_back({{"place", place}, {"amount", prizeFor(place)}});
        Json t = {{"enabled", true},
                  {"name", "Sim Night " + std::to_string(night)},
                  {"kind", ""},
                  {"format", "freezeout"},
                  {"bounty", 0.0},
                  {"buy_in", kBuyIn},
                  {"completed", completed},
                  {"structure_exhausted", structureExhausted},
                  {"level", static_cast<int>(level) + 1},
                  {"small_blind", blinds().smallBlind},
                  {"big_blind", blinds().bigBlind},
                  {"ante", blinds().ante},
                  {"is_break", false},
                  {"level_ends_at", startEpoch + levelEnds / settings.speed},
                  {"paused", false},
                  {"remaining", std::max(0.0, (levelEnds - scriptTime) / settings.speed)},
                  {"players_remaining", remaining},
                  {"players_start", playersStart},
                  {"average_stack", remaining > 0 ? std::round(chips / remaining) : 0.0},
                  {"prize_pool", prizePool()},
                  {"places", places},
                  {"cash_outs", cashOuts}};
        if (level + 1 < kLevels.size()) {
            const Level& next = kLevels[level + 1];
            t["next"] = {{"small_blind", next.smallBlind}, {"big_blind", next.bigBlind}, {"ante", next.ante}, {"is_break", false}};
        }
        return t;
    }

    Json statsCardsJson() const {
        std::vector<const Player*> ranked;
        for (const auto& p : players) ranked.push_back(&p);
        std::stable_sort(ranked.begin(), ranked.end(), [](const Player* a, const Player* b) { return a->stack > b->stack; });
        Json leaders = Json::array();
        for (std::size_t k = 0; k < ranked.size() && k < 3; ++k)
            leaders.push_back({{"name", ranked[k]->name}, {"net", ranked[k]->stack - kStartingStack}, {"hands", ranked[k]->hands}});
        Json cards = {{"leaders", leaders}};
        if (!biggestPotCard.is_null()) {
            Json card = biggestPotCard;
            card.erase("hand_number_of_pot");
            cards["biggest_pot"] = card;
        }
        if (!handOfNightCard.is_null()) cards["hand_of_night"] = handOfNightCard;
        const Player& spot = players[static_cast<std::size_t>(rotation) % players.size()];
        if (spot.hands > 0)
            cards["spotlight"] = {{"name", spot.name},
                                  {"hands", spot.hands},
                                  {"net", spot.stack - kStartingStack},
                                  {"vpip", 100.0 * spot.vpipHands / spot.hands},
                                  {"pfr", 0.0},
                                  {"biggest_pot", spot.biggestPot}};
        return {{"rotation_index", rotation},
                {"gates", Json::object()},
                {"intervals", Json::object()},
                {"last_pot", lastPot},
                {"hand_number", handNumber},
                {"hands_tonight", handsThisNight},
                {"cards", cards},
                {"director", {{"order", kCardRotation}}}};
    }

    Json snapshot() const {
        Json seats = Json::array();
        Json vpip = Json::object();
        Json profits = Json::object();
        for (const auto& p : players) {
            if (!p.busted) seats.push_back(seatJson(p));
            vpip[p.name] = {{"hands", p.hands},
                            {"vpip_hands", p.vpipHands},
                            {"vpip_pct", p.hands > 0 ? std::round(1000.0 * p.vpipHands / p.hands) / 10 : 0.0}};
            profits[p.name] = {{"name", p.name}, {"buy_in", kStartingStack}, {"stack", p.stack}, {"profit", p.stack - kStartingStack}};
        }
        const bool nextIsOmaha = (handsThisNight + 1) % 3 == 0;
        Json s = {{"seats", seats},
                  {"board", boards.front()},
                  {"boards", boards},
                  {"pot", pot},
                  {"street", street},
                  {"button", button},
                  {"num_seats", numSeats},
                  {"hand_number", handNumber},
                  {"glint_seat_generations", seatGenerations},
                  {"show_leaderboard", false},
                  {"show_vpip", false},
                  {"blinds", {{"small_blind", blinds().smallBlind}, {"big_blind", blinds().bigBlind}, {"ante", blinds().ante}}},
                  {"current_bet", currentBet},
                  {"session_vpip", vpip},
                  {"hand_phase", phase},
                  {"player_profits", profits},
                  {"payout_applied", payoutApplied},
                  {"game_mode", gameMode},
                  {"next_game_mode", nextIsOmaha ? "plo" : "holdem"},
                  {"run_it_twice", {{"active", false}, {"shared_count", 0}}},
                  {"betting_structure", gameMode == "plo" ? "pot_limit" : "no_limit"},
                  {"is_bomb_pot", false},
                  {"bomb_pot_amount", 0.0},
                  {"state_version", stateVersion},
                  {"save_clip", saveClip},
                  {"tournament", tournamentJson()},
                  {"clock", {{"alerts", true}}},
                  {"currency", "$"},
                  {"auto_stats_cards", true},
                  {"locked_stats_cards", {"vpip", "leaders", "chip_counts", "biggest_pot"}},
                  {"active_stats_card", activeCard()},
                  {"active_stats_cards", Json::array({activeCard()})},
                  {"stats_cards", statsCardsJson()},
                  {"ts", std::round(settings.wallClock() * 1000) / 1000}};
        if (!handToken.empty()) s["glint_hand_token"] = handToken;
        if (actionOn) s["action_on"] = *actionOn;
        if (!boardScan.empty()) s["board_scan_needed"] = boardScan;
        if (payoutApplied) {
            s["payout_deltas"] = payoutDeltas;
            s["board_cards_in_play"] = boardCardsInPlay;
        }
        if (!endNight.is_null()) s["end_night"] = endNight;
        return s;
    }
};

ShowScript::ShowScript(ShowSettings settings) : state_(std::make_unique<State>(std::move(settings))) {}
ShowScript::~ShowScript() = default;

ShowStep ShowScript::next() {
    auto& s = *state_;
    if (s.pending.empty()) {
        if (s.nightOver) s.startNight();
        else s.planHand();
    }
    ShowStep step = std::move(s.pending.front());
    s.pending.pop_front();
    return step;
}

}  // namespace backend_sim
