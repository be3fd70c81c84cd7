#pragma once
// The end-of-night summary the backend sends under "end_night". Decoding is
// lenient and never fails; incomplete rows are dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct EndNightPlayer {
    std::string name;
    double net = 0;
    std::int64_t hands = 0;
    friend bool operator==(const EndNightPlayer&, const EndNightPlayer&) = default;
};

struct EndNightPlace {
    std::int64_t place = 0;
    std::string name;
    double prize = 0;
    friend bool operator==(const EndNightPlace&, const EndNightPlace&) = default;
};

struct EndNightBiggestPot {
    double pot = 0;
    std::optional<std::string> winner;
    std::optional<std::int64_t> handNumber;
    std::vector<std::string> winners;
    friend bool operator==(const EndNightBiggestPot&, const EndNightBiggestPot&) = default;
};

struct EndNightPayload {
    std::vector<EndNightPlayer> players;
    std::int64_t hands = 0;
    double minutes = 0;
    std::optional<EndNightBiggestPot> biggestPot;
    std::optional<std::string> winner;
    std::string mode = "cash";
    std::string currency = "$";
    std::int64_t holdSeconds = 15;
    std::vector<EndNightPlace> places;
    std::int64_t entries = 0;
    double prizePool = 0;

    static EndNightPayload decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const EndNightPayload&, const EndNightPayload&) = default;
};
