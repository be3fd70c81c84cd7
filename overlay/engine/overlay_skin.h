#pragma once
// The overlay's skins, and the skin named in the configuration.
#include <optional>
#include <string>
#include <string_view>

struct OverlaySkin {
    enum Case { standard, halloween };
    Case value = standard;

    constexpr OverlaySkin() = default;
    constexpr OverlaySkin(Case c) : value(c) {}

    // The text form: the case's name.
    std::string_view name() const;
    // Trimmed, lower-cased, matched against the names; none or no match gives standard.
    static OverlaySkin fromConfigString(const std::optional<std::string>& text);

    friend constexpr bool operator==(OverlaySkin, OverlaySkin) = default;
};
