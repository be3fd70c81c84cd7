#pragma once
// The four stats cards the overlay draws: leaders, biggest pot, hand of the
// night and spotlight. Each is read from a lenient JSON value; a present member
// of the wrong type, or a missing essential one, means no card.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct StatsCardLeader {
    std::string name;
    double net = 0;
    std::int64_t hands = 0;
    friend bool operator==(const StatsCardLeader&, const StatsCardLeader&) = default;
};

struct TopPot {
    double amount = 0;
    std::vector<std::string> winners;
    std::optional<std::int64_t> handNumber;
    friend bool operator==(const TopPot&, const TopPot&) = default;
};

struct StatsCardBiggestPot {
    double amount = 0;
    std::optional<std::string> winner;
    std::vector<std::string> board;
    std::optional<std::vector<std::int64_t>> lit;
    std::vector<std::string> winners;
    std::vector<std::string> hole;
    std::optional<std::vector<std::int64_t>> holeLit;
    std::optional<std::vector<double>> streets;
    std::vector<TopPot> top;

    static std::optional<StatsCardBiggestPot> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StatsCardBiggestPot&, const StatsCardBiggestPot&) = default;
};

struct StatsCardHandOfNight {
    std::string player;
    std::string rankName;
    std::vector<std::string> holeCards;  // in card order
    std::vector<std::string> board;
    std::vector<std::string> bestFive;

    static std::optional<StatsCardHandOfNight> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StatsCardHandOfNight&, const StatsCardHandOfNight&) = default;
};

struct StatsCardSpotlight {
    std::string name;
    std::int64_t hands = 0;  // at least 1 in every decoded card
    double net = 0;
    double vpip = 0;
    double pfr = 0;
    double biggestPot = 0;

    static std::optional<StatsCardSpotlight> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StatsCardSpotlight&, const StatsCardSpotlight&) = default;
};

// Leaders: an array of leader objects; an empty array is an empty card, not no card.
std::optional<std::vector<StatsCardLeader>> decodeStatsCardLeaders(const nlohmann::json& value);
nlohmann::json encodeStatsCardLeaders(const std::vector<StatsCardLeader>& leaders);
