#pragma once
// Tells a game snapshot from a typed message by the frame's top-level JSON
// keys, never by words found elsewhere in the text (a player may be named
// like a message).
#include <optional>
#include <string>
#include <string_view>

#include "core/game/decode_error.h"
#include "core/game/json_document.h"
#include "platform/result.h"

namespace GameStateFrameKind {

struct Header {
    // No top-level "type" (a null one counts as present), and "seats" or
    // "hand_phase" present.
    bool isSnapshot = false;

    // Fails when the document is not a JSON object.
    static platform::Result<Header, DecodeError> decode(const JsonDocument& document);
    static platform::Result<Header, DecodeError> decodeBytes(std::string_view bytes);
};

struct TypeHeader {
    std::optional<std::string> type;  // absent when missing or null

    // Fails when the document is not an object or "type" is present and no string.
    static platform::Result<TypeHeader, DecodeError> decode(const JsonDocument& document);
};

// The frame's "type" when it is a string beginning with "timeline_"; none
// otherwise (also when the bytes are not a JSON object).
std::optional<std::string> timelineType(std::string_view bytes);
std::optional<std::string> timelineType(const JsonDocument& document);

}  // namespace GameStateFrameKind
