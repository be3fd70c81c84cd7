#pragma once
// One message from the backend, parsed once with the size and nesting caps of
// the game link. The same document serves every reader of the message (the
// frame header check and the full record decoding), so a frame is never parsed
// twice.
#include <cstddef>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/game/decode_error.h"
#include "platform/result.h"

struct JsonLimits {
    // Larger frames are refused before parsing.
    std::size_t maxBytes = 8u * 1024u * 1024u;
    // Deeper nesting of arrays and objects is refused before parsing.
    int maxDepth = 64;
};

class JsonDocument {
public:
    // Parses UTF-8 text. Fails on oversize input, too deep nesting, invalid
    // UTF-8 and malformed JSON, with a message naming the cause.
    static platform::Result<JsonDocument, DecodeError> parse(std::string_view text, JsonLimits limits = {});

    const nlohmann::json& root() const { return *root_; }
    // The text the document was parsed from is not kept; callers that need it hold it.

private:
    explicit JsonDocument(std::shared_ptr<const nlohmann::json> root) : root_(std::move(root)) {}
    std::shared_ptr<const nlohmann::json> root_;
};

// Checks the size and nesting caps without parsing: a linear scan that skips
// string contents. Returns an empty message when the text is within them.
std::string checkJsonLimits(std::string_view text, JsonLimits limits);
