#pragma once
// How the stats and story cards are laid out: the automatic rotation, or two
// ordered lists of card keys. Read forgivingly: a malformed member takes its default.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct StatsLayoutRender {
    enum class Mode { automatic, custom };  // "auto", "custom"

    Mode mode = Mode::automatic;
    std::vector<std::string> left;
    std::vector<std::string> right;

    // Fails only when the value is not an object.
    static platform::Result<StatsLayoutRender, DecodeError> decode(const nlohmann::json& value);
    nlohmann::json encode() const;
    friend bool operator==(const StatsLayoutRender&, const StatsLayoutRender&) = default;
};
