#pragma once
// The one fitting rule of the equity moment cards: a text printed into a
// fixed slot is first shrunk down to a minimum scale, and only below that
// shortened one user-perceived character at a time and closed with "…".
// Results are memoised process-wide (any thread); the fixed builders give
// the words of the standard-look cards. The face-off and swing names of the
// same family are fitted by text_sprites.h (fitMomentName, fitCompactMomentName).
#include <cstddef>
#include <string>
#include <vector>

#include "overlay/graphics/text_sprites.h"

namespace TextFit {

// Fits text so that prefix + text + suffix, measured in the default face at
// size and letterSpacing, stands within maxWidth. The prefix and suffix only
// count against the width; the result's text never holds them.
NameFit fit(const std::string& text, const std::string& prefix, const std::string& suffix, float size,
            float letterSpacing, float maxWidth, float minScale);

// "NOW 42%" beside the swing card's big figure (shrunk only, never cut).
NameFit nowCaption(double equityPercent);
// The needs player's upper-cased name, sized against the widest needs wording.
NameFit needsName(const std::string& name);
// "WHO'S AHEAD".
NameFit aheadTitle();
// A who's-ahead row name at row scale k.
NameFit aheadName(const std::string& name, float k);

// Upper-casing without the locale's special cases.
std::string upperCased(const std::string& text);
// Byte offsets where each user-perceived character starts, then the length.
std::vector<std::size_t> characterStarts(const std::string& text);
// Entries in the fit memo (for tests).
std::size_t memoCount();

}  // namespace TextFit
