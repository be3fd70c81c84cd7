#pragma once
// One value of the user defaults: text, a number (integer or floating), a
// boolean, a list or a dictionary of values.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class DefaultsValue {
public:
    using List = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;

    DefaultsValue() : value_(std::string()) {}
    DefaultsValue(std::string text) : value_(std::move(text)) {}
    DefaultsValue(const char* text) : value_(std::string(text)) {}
    DefaultsValue(bool flag) : value_(flag) {}
    DefaultsValue(int number) : value_(static_cast<std::int64_t>(number)) {}
    DefaultsValue(std::int64_t number) : value_(number) {}
    DefaultsValue(double number) : value_(number) {}
    DefaultsValue(List list) : value_(std::move(list)) {}
    DefaultsValue(Dictionary dictionary) : value_(std::move(dictionary)) {}

    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const double* floating() const { return std::get_if<double>(&value_); }
    const List* list() const { return std::get_if<List>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    std::variant<std::string, bool, std::int64_t, double, List, Dictionary> value_;
};

}  // namespace platform
