#include "core/game/json_value.h"

#include <nlohmann/json.hpp>

namespace {
const std::shared_ptr<const nlohmann::json>& emptyObject() {
    static const auto empty = std::make_shared<const nlohmann::json>(nlohmann::json::object());
    return empty;
}
}  // namespace

JsonValue::JsonValue() : value_(emptyObject()) {}
JsonValue::JsonValue(const nlohmann::json& value) : value_(std::make_shared<const nlohmann::json>(value)) {}
JsonValue::JsonValue(nlohmann::json&& value)
    : value_(std::make_shared<const nlohmann::json>(std::move(value))) {}

bool JsonValue::isObject() const { return value_->is_object(); }
std::string JsonValue::dump() const { return value_->dump(); }

bool operator==(const JsonValue& a, const JsonValue& b) {
    return a.value_ == b.value_ || *a.value_ == *b.value_;
}
