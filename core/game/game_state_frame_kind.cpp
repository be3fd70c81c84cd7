#include "core/game/game_state_frame_kind.h"

#include <nlohmann/json.hpp>

namespace GameStateFrameKind {

platform::Result<Header, DecodeError> Header::decode(const JsonDocument& document) {
    const auto& root = document.root();
    if (!root.is_object()) return platform::Err(DecodeError{"frame header: expected object"});
    Header header;
    if (root.contains("type")) {
        header.isSnapshot = false;
    } else {
        header.isSnapshot = root.contains("seats") || root.contains("hand_phase");
    }
    return header;
}

platform::Result<Header, DecodeError> Header::decodeBytes(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document) return platform::Err(document.error());
    return decode(*document);
}

platform::Result<TypeHeader, DecodeError> TypeHeader::decode(const JsonDocument& document) {
    const auto& root = document.root();
    if (!root.is_object()) return platform::Err(DecodeError{"frame header: expected object"});
    TypeHeader header;
    auto it = root.find("type");
    if (it != root.end() && !it->is_null()) {
        if (!it->is_string()) return platform::Err(DecodeError{"type: expected string"});
        header.type = it->get<std::string>();
    }
    return header;
}

std::optional<std::string> timelineType(const JsonDocument& document) {
    auto header = TypeHeader::decode(document);
    if (!header || !header->type) return std::nullopt;
    if (header->type->rfind("timeline_", 0) != 0) return std::nullopt;
    return header->type;
}

std::optional<std::string> timelineType(std::string_view bytes) {
    auto document = JsonDocument::parse(bytes);
    if (!document) return std::nullopt;
    return timelineType(*document);
}

}  // namespace GameStateFrameKind
