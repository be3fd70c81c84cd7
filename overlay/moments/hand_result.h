#pragma once
// The result of a finished hand as the backend reports it with the stats
// cards: who took the pot, with what, and how it was divided. Read member by
// member: a missing or damaged member takes its default, a damaged list is
// empty as a whole. A result fails only when it is not an object, or when it
// names nobody although the hand was neither cancelled nor still waiting.
// Hole cards are put into the aired order as they are read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct HandResult {
    struct Game {
        std::string variant = "holdem";
        double sb = 0;
        double bb = 0;
        double ante = 0;
        bool tournament = false;
        bool doubleBoard = false;
        bool bombPot = false;
        bool hiLo = false;
        bool runTwice = false;
        double bombAnte = 0;

        static platform::Result<Game, DecodeError> decode(const nlohmann::json& value);
        nlohmann::json encode() const;
        friend bool operator==(const Game&, const Game&) = default;
    };
    struct Taker {
        std::string name;
        double won = 0;
        double net = 0;

        static platform::Result<Taker, DecodeError> decode(const nlohmann::json& value);
        nlohmann::json encode() const;
        friend bool operator==(const Taker&, const Taker&) = default;
    };
    // One separately awarded part of the pot; the labels are the backend's texts.
    struct Part {
        std::string board;
        std::string pot;
        std::string half;
        std::vector<std::string> winners;
        std::string hand;

        static platform::Result<Part, DecodeError> decode(const nlohmann::json& value);
        nlohmann::json encode() const;
        friend bool operator==(const Part&, const Part&) = default;
    };
    struct Player {
        std::string name;
        std::vector<std::string> hole;  // aired order
        double won = 0;
        double net = 0;
        std::vector<std::string> hands, lows;
        std::optional<bool> took;
        std::optional<std::vector<std::int64_t>> holeLit;  // positions in `hole`

        static platform::Result<Player, DecodeError> decode(const nlohmann::json& value);
        nlohmann::json encode() const;
        friend bool operator==(const Player&, const Player&) = default;
    };
    // How the hand ended; the JSON value of waiting is "none".
    enum class Outcome { win, chop, split, uncontested, cancelled, waiting };

    std::int64_t handNumber = 0;
    std::optional<std::int64_t> nightHandNumber;
    Game game;
    double pot = 0;
    Outcome outcome = Outcome::win;
    std::vector<Taker> takers;
    std::string hand;
    std::vector<std::string> hole;  // aired order
    std::vector<Part> parts;
    std::vector<std::vector<std::string>> boards;
    std::vector<std::optional<std::vector<std::int64_t>>> lit;
    std::vector<Player> players;

    static platform::Result<HandResult, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const HandResult&, const HandResult&) = default;
};

// A cancelled hand or one still waiting: no result to show.
bool isVoid(HandResult::Outcome outcome);
// The outcome of a JSON value: one of the six raw values, anything else win.
HandResult::Outcome handResultOutcome(const nlohmann::json& raw);
const char* rawValue(HandResult::Outcome outcome);
