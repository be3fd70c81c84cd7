#pragma once
// Payload records of the overlay's moments that the game state carries whole:
// the outs of the seats, the tournament's paid places, cash-outs and bubble
// burst (the result of the last hand is in hand_result.h). Members that only
// the moment graphics read are kept as the backend sent them.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "core/game/json_value.h"
#include "overlay/moments/hand_result.h"
#include "platform/result.h"

// The outs of each seat on one board: the cards still to come that would give
// the seat the pot, and those that would split it. Decoded leniently: nothing
// fails; a damaged member takes its default and a damaged seat is dropped.
// Card codes are kept exactly as received.
struct OutsPayload {
    struct Seat {
        std::int64_t seatId = 0;
        std::vector<std::string> outs;
        std::vector<std::string> chop;
        friend bool operator==(const Seat&, const Seat&) = default;
    };

    std::int64_t boardIndex = 0;
    std::string street;
    std::vector<Seat> seats;

    static OutsPayload decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const OutsPayload&, const OutsPayload&) = default;
};

// One paid place of a tournament. Each member falls back on its own; fails only
// when the element is not an object.
struct TournamentPayoutPlace {
    std::int64_t place = 0;
    double amount = 0;

    static platform::Result<TournamentPayoutPlace, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TournamentPayoutPlace&, const TournamentPayoutPlace&) = default;
};

// One player who cashed; fails only when the element is not an object.
struct TournamentCashOut {
    JsonValue fields;

    static platform::Result<TournamentCashOut, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TournamentCashOut&, const TournamentCashOut&) = default;
};

// The moment the bubble burst; fails when the value is not an object.
struct TournamentBubbleBurst {
    JsonValue fields;

    static platform::Result<TournamentBubbleBurst, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const TournamentBubbleBurst&, const TournamentBubbleBurst&) = default;
};

// The overlay's language codes: "en" and those of its string table.
const std::vector<std::string>& supportedOverlayLanguages();
