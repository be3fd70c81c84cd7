#include "features/agent/camera_control_agent.h"

#include <nlohmann/json.hpp>

#include "core/services/log.h"

CameraControlAgent& CameraControlAgent::shared() {
    static CameraControlAgent agent;
    return agent;
}

std::optional<std::string> CameraControlAgent::handleCommand(const JsonValue& message) {
    const auto& object = message.json();
    if (!object.is_object()) return std::nullopt;
    auto reqId = object.find("req_id");
    if (reqId == object.end() || !reqId->is_string() || reqId->get<std::string>().empty()) return std::nullopt;
    if (!seen_.remember(reqId->get<std::string>())) return std::nullopt;
    std::string op;
    if (auto it = object.find("op"); it != object.end() && it->is_string()) op = it->get<std::string>();
    Log::write(Log::game, "🎥 Cameras (AI): " + op, Log::Level::info);
    // The camera, audio, booth and stream tools arrive with their subsystems.
    Log::write(Log::game, "🎥 Cameras (AI): no tool for " + op + " yet — dropped", Log::Level::info);
    return op;
}
