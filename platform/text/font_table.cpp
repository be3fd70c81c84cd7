#include "platform/text/font_table.h"

#include <array>

#include "platform/text/font_library.h"

namespace platform::text {
namespace {

using std::string_view_literals::operator""sv;

// Inter is installed under its own names (fonts-inter) and needs no row.
constexpr std::array kLeagueSpartanBlack{"LeagueSpartan-Black"sv};
constexpr std::array kLeagueSpartanExtraBold{"LeagueSpartan-ExtraBold"sv};
constexpr std::array kLeagueSpartanBold{"LeagueSpartan-Bold"sv};
constexpr std::array kBebasNeue{"BebasNeueBold"sv, "BebasNeueRegular"sv};
constexpr std::array kSerifBold{"C059-Bold"sv, "NotoSerif-Bold"sv};
constexpr std::array kSerifRegular{"C059-Roman"sv, "NotoSerif-Regular"sv};
constexpr std::array kMonoBold{"DejaVuSansMono-Bold"sv};
constexpr std::array kMonoRegular{"DejaVuSansMono"sv};

const std::array kStandIns{
    // Geometric sans faces: League Spartan.
    FontStandIn{"Outfit-Black", kLeagueSpartanBlack},
    FontStandIn{"Outfit-ExtraBold", kLeagueSpartanExtraBold},
    FontStandIn{"Outfit-Bold", kLeagueSpartanBold},
    FontStandIn{"TTNorms-ExtraBold", kLeagueSpartanExtraBold},
    FontStandIn{"TTNorms-Bold", kLeagueSpartanBold},
    FontStandIn{"Futura-Bold", kLeagueSpartanBold},
    // Condensed display faces: Bebas Neue.
    FontStandIn{"Futura-CondensedExtraBold", kBebasNeue},
    FontStandIn{"Impact", kBebasNeue},
    // Serif: C059 (the URW Century Schoolbook), else Noto Serif.
    FontStandIn{"Georgia-Bold", kSerifBold},
    FontStandIn{"Georgia", kSerifRegular},
    // Monospace: DejaVu Sans Mono.
    FontStandIn{"Menlo-Bold", kMonoBold},
    FontStandIn{"Menlo-Regular", kMonoRegular},
    // No stand-in: these stay absent so the overlay takes its own fallback.
    FontStandIn{"Copperplate-Bold", {}},
    FontStandIn{"FeltcastDrive-TitleBold", {}},
    FontStandIn{"FeltcastDrive-Oblique", {}},
};

}  // namespace

std::span<const FontStandIn> fontStandIns() { return kStandIns; }

std::optional<FontFace> resolveFace(std::string_view postScriptName) {
    if (auto exact = findFaceByPostScriptName(postScriptName)) return exact;
    for (const FontStandIn& row : kStandIns) {
        if (row.requested != postScriptName) continue;
        for (std::string_view standIn : row.standIns)
            if (auto face = findFaceByPostScriptName(standIn)) return face;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<FontFace> systemFace(SystemWeight weight) {
    const auto pick = [](std::string_view inter, std::string_view dejaVu) -> std::optional<FontFace> {
        if (auto face = findFaceByPostScriptName(inter)) return face;
        return findFaceByPostScriptName(dejaVu);
    };
    switch (weight) {
        case SystemWeight::regular: return pick("Inter-Regular", "DejaVuSans");
        case SystemWeight::medium: return pick("Inter-Medium", "DejaVuSans");
        case SystemWeight::semibold: return pick("Inter-SemiBold", "DejaVuSans-Bold");
        case SystemWeight::bold: return pick("Inter-Bold", "DejaVuSans-Bold");
        case SystemWeight::heavy: return pick("Inter-ExtraBold", "DejaVuSans-Bold");
        case SystemWeight::black: return pick("Inter-Black", "DejaVuSans-Bold");
    }
    return std::nullopt;
}

}  // namespace platform::text
