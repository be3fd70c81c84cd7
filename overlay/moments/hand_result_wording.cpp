#include "overlay/moments/hand_result_wording.h"

#include <algorithm>

namespace {
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}
}  // namespace

std::string joinResultNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " & " : ", ";
        out += upper(names[i]);
    }
    return out;
}
