#pragma once
// One face of one font file (a PostScript name such as "Inter-Black"), as
// found by the font library. Immutable and cheap to copy; may be passed
// between threads.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform::text {

class FontFace {
public:
    struct Data;  // fontconfig's description of the face; see font_library.cpp
    explicit FontFace(std::shared_ptr<const Data> data);

    const std::string& postScriptName() const;
    const std::string& family() const;
    const std::filesystem::path& file() const;
    // Whether the face has a glyph for every character (code point) of the
    // UTF-8 text; an empty text is covered. Invalid UTF-8 is not covered.
    bool covers(std::string_view utf8) const;

    const Data& data() const { return *data_; }
    friend bool operator==(const FontFace& a, const FontFace& b) { return a.data_ == b.data_; }

private:
    std::shared_ptr<const Data> data_;
};

// A face at a size in pixels (the caller has applied its own scale).
struct Font {
    FontFace face;
    double pixelSize;
};

}  // namespace platform::text
