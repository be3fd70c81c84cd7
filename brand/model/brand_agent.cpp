#include "brand/model/brand_agent.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/services/log.h"

BrandAgent& BrandAgent::shared() {
    static BrandAgent agent;
    return agent;
}

std::optional<std::string> BrandAgent::handleCommand(const JsonValue& message) {
    const auto& object = message.json();
    if (!object.is_object()) return std::nullopt;
    auto reqId = object.find("req_id");
    if (reqId == object.end() || !reqId->is_string() || reqId->get<std::string>().empty()) return std::nullopt;
    const std::string id = reqId->get<std::string>();
    if (std::find(seen_.begin(), seen_.end(), id) != seen_.end()) return std::nullopt;
    seen_.push_back(id);
    while (seen_.size() > 64) seen_.pop_front();
    std::string op;
    if (auto it = object.find("op"); it != object.end() && it->is_string()) op = it->get<std::string>();
    Log::write(Log::game, "🎨 Brand Studio (AI): " + op, Log::Level::info);
    // The studio's operations arrive with the brand studio.
    Log::write(Log::game, "🎨 Brand Studio (AI): no operation " + op + " yet — dropped", Log::Level::info);
    return op;
}
