#pragma once
// The face names the overlay asks for (the faces of its original platform)
// and the Debian faces that stand in for them here. A name with no stand-in
// (Copperplate, the house title faces) stays absent unless a font file with
// exactly that PostScript name is registered or installed.
#include <optional>
#include <span>
#include <string_view>

#include "platform/text/font_face.h"

namespace platform::text {

struct FontStandIn {
    std::string_view requested;                   // PostScript name the overlay asks for
    std::span<const std::string_view> standIns;   // Debian faces tried in order; empty: stays absent
};

std::span<const FontStandIn> fontStandIns();

// The face for a requested PostScript name: the face of exactly that name
// when the process has one, else the first stand-in that is installed, else none.
std::optional<FontFace> resolveFace(std::string_view postScriptName);

// The platform's plain interface face at a weight (Inter here, DejaVu Sans
// when Inter is missing).
enum class SystemWeight { regular, medium, semibold, bold, heavy, black };
std::optional<FontFace> systemFace(SystemWeight weight);

}  // namespace platform::text
