#include "overlay/animator/run_it_twice_call.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

std::optional<double> parseCountdownInstant(const nlohmann::json* value) {
    if (!value) return std::nullopt;
    double seconds;
    if (value->is_number()) {
        seconds = value->get<double>();
    } else if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        std::size_t begin = 0;
        std::size_t end = text.size();
        while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        if (begin < end && text[begin] == '+') ++begin;
        auto [ptr, ec] = std::from_chars(text.data() + begin, text.data() + end, seconds);
        if (ec != std::errc() || ptr != text.data() + end || begin == end) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    if (seconds > 1e12) seconds /= 1000.0;
    return seconds;
}
