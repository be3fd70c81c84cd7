#pragma once
// One seat of the game snapshot. The backend's last action, sent as text or as
// a small object, becomes the short upper-case label the overlay shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct Seat {
    // A correction of the seat's chip count: when, the count before and after.
    struct CountCorrection {
        double at = 0;
        double from = 0;
        double to = 0;

        // All three members required numbers.
        static platform::Result<CountCorrection, DecodeError> decode(const nlohmann::json& value);
        nlohmann::json encode() const;
        friend bool operator==(const CountCorrection&, const CountCorrection&) = default;
    };

    std::int64_t seatId = 0;
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> cards;
    std::optional<double> stack;
    std::optional<std::string> position;
    std::optional<bool> inHand;
    std::optional<double> winPercentage;
    std::optional<std::vector<double>> winPercentageBoards;
    std::optional<std::string> lastAction;
    std::optional<double> betThisRound;
    std::optional<std::vector<std::string>> cardsInPlay;
    std::optional<CountCorrection> countCorrected;

    // Fails when seat_id is not an integer or a strict member is mistyped.
    static platform::Result<Seat, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;

    friend bool operator==(const Seat&, const Seat&) = default;
};

// The label of a last_action value (string, object or anything else); never fails.
// A missing member is passed as a null value.
std::string lastActionLabel(const nlohmann::json& value);
