#include "overlay/engine/overlay_skin.h"

#include <algorithm>
#include <cctype>

std::string_view OverlaySkin::name() const { return value == halloween ? "halloween" : "standard"; }

OverlaySkin OverlaySkin::fromConfigString(const std::optional<std::string>& text) {
    if (!text) return standard;
    std::string_view view = *text;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!view.empty() && blank(view.front())) view.remove_prefix(1);
    while (!view.empty() && blank(view.back())) view.remove_suffix(1);
    std::string lowered(view);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (OverlaySkin skin : {OverlaySkin(standard), OverlaySkin(halloween)}) {
        if (skin.name() == lowered) return skin;
    }
    return standard;
}
