#pragma once
// A name fitted to a line: the text as shown (possibly cut) and the scale it
// is drawn at.
#include <string>

namespace TextFit {
struct NameFit {
    std::string text;
    float scale = 1;
    friend bool operator==(const NameFit&, const NameFit&) = default;
};
}  // namespace TextFit
