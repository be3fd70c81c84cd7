#pragma once
// The fonts this process can draw with: the system's installed fonts plus the
// font files the application registers for itself (never installed for the
// user). Faces are found by their exact PostScript name: fontconfig's usual
// matching would quietly hand back a look-alike, and the overlay relies on a
// missing face being reported missing so it can take its own fallback.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text/font_face.h"

namespace platform::text {

enum class Registration { added, alreadyRegistered };

// Makes the faces of one font file (TrueType, OpenType or a collection)
// usable by this process. Thread-safe; registering the same file again
// answers alreadyRegistered.
Result<Registration, std::string> registerFontFile(const std::filesystem::path& file);

// The face with exactly this PostScript name (case-sensitive), among the
// faces the text layer can draw (TrueType and CFF outlines); faces of
// registered files come before installed ones of the same name. Thread-safe.
std::optional<FontFace> findFaceByPostScriptName(std::string_view postScriptName);

}  // namespace platform::text
