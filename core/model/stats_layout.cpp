#include "core/model/stats_layout.h"

#include "core/game/json_fields.h"

using namespace jsonfields;

platform::Result<StatsLayoutRender, DecodeError> StatsLayoutRender::decode(const json& value) {
    if (!value.is_object()) return platform::Err(DecodeError{"stats_layout: expected object"});
    StatsLayoutRender layout;
    layout.mode = lenientString(value, "mode") == "custom" ? Mode::custom : Mode::automatic;
    layout.left = lenientStrings(value, "left").value_or(std::vector<std::string>{});
    layout.right = lenientStrings(value, "right").value_or(std::vector<std::string>{});
    return layout;
}

json StatsLayoutRender::encode() const {
    json out = json::object();
    out["mode"] = mode == Mode::custom ? "custom" : "auto";
    out["left"] = left;
    out["right"] = right;
    return out;
}
