#pragma once
// Reading helpers for the backend's JSON records; included by .cpp files only.
//
// Two ways of reading a member, as each record's rules say:
//  - strict*: a missing or null member gives none; a present member of another
//    JSON type throws DecodeFailure (the record, and usually its holder, fails);
//  - lenient*: a missing, null or mistyped member gives none.
// An integer is a JSON number whose value is whole and within the signed 64-bit
// range (9.0 reads as 9; 9.5, 1e30 and booleans do not).
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace jsonfields {

using json = nlohmann::json;

struct DecodeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(std::string_view key, std::string_view expected) {
    throw DecodeFailure(std::string(key) + ": expected " + std::string(expected));
}

// The whole-number value of a JSON number, range-checked.
inline std::optional<std::int64_t> asInt64(const json& v) {
    switch (v.type()) {
        case json::value_t::number_integer: return v.get<std::int64_t>();
        case json::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case json::value_t::number_float: {
            double d = v.get<double>();
            // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
            if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
                d >= 9223372036854775808.0) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(d);
        }
        default: return std::nullopt;
    }
}

inline std::optional<double> asDouble(const json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

inline std::optional<std::string> asString(const json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

inline std::optional<bool> asBool(const json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

inline std::optional<std::vector<std::string>> asStringArray(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

inline std::optional<std::vector<double>> asDoubleArray(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<double> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        if (!e.is_number()) return std::nullopt;
        out.push_back(e.get<double>());
    }
    return out;
}

inline std::optional<std::vector<std::int64_t>> asIntArray(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::int64_t> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        auto i = asInt64(e);
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

inline std::optional<std::vector<std::vector<std::string>>> asStringArrays(const json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    out.reserve(v.size());
    for (const auto& e : v) {
        auto inner = asStringArray(e);
        if (!inner) return std::nullopt;
        out.push_back(std::move(*inner));
    }
    return out;
}

// The member of an object, or null when the object lacks it or holds null.
inline const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Reads a member with a converter; strict throws on a present mistyped value.
template <class Convert>
auto strict(const json& object, std::string_view key, Convert convert, std::string_view expected)
    -> decltype(convert(object)) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    auto out = convert(*v);
    if (!out) fail(key, expected);
    return out;
}

template <class Convert>
auto lenient(const json& object, std::string_view key, Convert convert) -> decltype(convert(object)) {
    const json* v = member(object, key);
    if (!v) return std::nullopt;
    return convert(*v);
}

inline std::optional<std::int64_t> strictInt(const json& o, std::string_view k) { return strict(o, k, asInt64, "integer"); }
inline std::optional<double> strictNumber(const json& o, std::string_view k) { return strict(o, k, asDouble, "number"); }
inline std::optional<std::string> strictString(const json& o, std::string_view k) { return strict(o, k, asString, "string"); }
inline std::optional<bool> strictBool(const json& o, std::string_view k) { return strict(o, k, asBool, "boolean"); }
inline std::optional<std::vector<std::string>> strictStrings(const json& o, std::string_view k) {
    return strict(o, k, asStringArray, "array of strings");
}

inline std::optional<std::int64_t> lenientInt(const json& o, std::string_view k) { return lenient(o, k, asInt64); }
inline std::optional<double> lenientNumber(const json& o, std::string_view k) { return lenient(o, k, asDouble); }
inline std::optional<std::string> lenientString(const json& o, std::string_view k) { return lenient(o, k, asString); }
inline std::optional<bool> lenientBool(const json& o, std::string_view k) { return lenient(o, k, asBool); }
inline std::optional<std::vector<std::string>> lenientStrings(const json& o, std::string_view k) {
    return lenient(o, k, asStringArray);
}

// A decimal integer as text: optional sign, digits only, within 64 bits.
inline std::optional<std::int64_t> parseDecimalKey(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN fits.
    std::int64_t value = 0;
    constexpr std::int64_t minValue = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        if (value < (minValue + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == minValue) return std::nullopt;
    return -value;
}

inline json toJson(const std::vector<std::string>& list) { return json(list); }

}  // namespace jsonfields
