#pragma once
// The face a moment card prints a text in: the sports finish's title face
// when it has one for that text and size, else none (the default face).
#include <optional>
#include <string>

struct Draw;

std::optional<std::string> momentCardFont(const Draw& d, const std::string& text, float size);
