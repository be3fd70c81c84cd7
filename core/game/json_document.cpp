#include "core/game/json_document.h"

#include <nlohmann/json.hpp>

std::string checkJsonLimits(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes) {
        return "message of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
               std::to_string(limits.maxBytes);
    }
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limits.maxDepth) {
                    return "nesting deeper than " + std::to_string(limits.maxDepth) + " levels";
                }
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return {};
}

platform::Result<JsonDocument, DecodeError> JsonDocument::parse(std::string_view text, JsonLimits limits) {
    if (std::string problem = checkJsonLimits(text, limits); !problem.empty()) {
        return platform::Err(DecodeError{std::move(problem)});
    }
    auto root = std::make_shared<nlohmann::json>(
        nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false));
    if (root->is_discarded()) {
        // Parse again with exceptions only to name the fault; this path is rare.
        try {
            auto unused = nlohmann::json::parse(text.begin(), text.end());
            (void)unused;
        } catch (const nlohmann::json::exception& e) {
            return platform::Err(DecodeError{e.what()});
        }
        return platform::Err(DecodeError{"malformed JSON"});
    }
    return JsonDocument(std::move(root));
}
