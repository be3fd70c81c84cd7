#pragma once
// One immutable JSON value, shared between copies. Records whose members this
// application carries without reading them hold their JSON this way; copies are
// cheap and equality compares the JSON values (numbers numerically).
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class JsonValue {
public:
    // An empty JSON object.
    JsonValue();
    explicit JsonValue(const nlohmann::json& value);
    explicit JsonValue(nlohmann::json&& value);

    const nlohmann::json& json() const { return *value_; }
    bool isObject() const;
    // Compact text form, for logs and tests.
    std::string dump() const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::shared_ptr<const nlohmann::json> value_;
};
