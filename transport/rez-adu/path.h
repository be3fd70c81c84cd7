#pragma once
// Broadcast paths: "/"-separated segments in normal form (no leading or
// trailing "/", no empty segment). Construction borrows the caller's text
// whenever it only needs trimming; covering and prefixes are segment-wise.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "transport/rez-adu/coding/decode.h"
#include "transport/rez-adu/coding/encode.h"

namespace rez_adu::path {

class Path {
public:
    Path() = default;
    // Normalises; borrows `text` unless "//" had to be collapsed.
    explicit Path(std::string_view text);
    Path(const char* text) : Path(std::string_view(text)) {}  // NOLINT
    Path(const std::string& text) : Path(std::string_view(text)) {}  // NOLINT
    // Normalises an owned text, reusing it when it is already normal.
    static Path from(std::string&& text);
    static Path owned(std::string_view text) { return Path(text).into_owned(); }

    std::string_view text() const {
        if (auto* s = std::get_if<std::string>(&storage_)) return *s;
        return std::get<std::string_view>(storage_);
    }
    bool empty() const { return text().empty(); }
    bool is_owned() const { return std::holds_alternative<std::string>(storage_); }
    Path to_owned() const { return Path(Owned{}, std::string(text())); }
    Path into_owned() && { return Path(Owned{}, std::string(text())); }

    // The first segment and the rest (both views into this path).
    std::optional<std::pair<std::string_view, Path>> next_part() const;
    std::optional<Path> strip_prefix(const Path& prefix) const;
    bool has_prefix(const Path& prefix) const { return strip_prefix(prefix).has_value(); }
    Path join(const Path& other) const;
    // Whether `other` lies under this path (segment-wise).
    bool covers(const Path& other) const { return other.has_prefix(*this); }

    bool operator==(const Path& o) const { return text() == o.text(); }
    bool operator<(const Path& o) const { return text() < o.text(); }

    // Wire form: the text as a string with a QUIC length.
    coding::encode::EncodeResult encode(transport::bytes::BytesBuilder& out) const {
        return coding::encode::encode_string(text(), out, std::nullopt);
    }
    static coding::decode::DecodeResult<Path> decode(coding::Cursor& c);

private:
    struct Owned {};
    Path(Owned, std::string s) : storage_(std::move(s)) {}
    static Path borrowed(std::string_view v) {
        Path p;
        p.storage_ = v;
        return p;
    }
    std::variant<std::string_view, std::string> storage_{std::string_view()};
};

// Anything that can be read as a path.
template <class T>
Path as_path(const T& t) { return Path(std::string_view(t)); }
inline Path as_path(const Path& p) { return p; }

// A minimal set of owned prefixes: shortest first (then by bytes), no
// duplicates, none under another.
class PathPrefixes {
public:
    PathPrefixes() = default;
    explicit PathPrefixes(std::vector<Path> paths);
    static PathPrefixes of(const std::vector<Path>& paths) { return PathPrefixes(paths); }
    const std::vector<Path>& list() const { return list_; }
    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    bool operator==(const PathPrefixes& o) const { return list_ == o.list_; }
    bool operator==(const std::vector<Path>& o) const { return list_ == o; }

private:
    std::vector<Path> list_;
};

}  // namespace rez_adu::path

namespace rez_adu::coding::decode {
template <>
struct Decode<path::Path> {
    static DecodeResult<path::Path> decode(Cursor& c, const CodingVersion&) { return path::Path::decode(c); }
};
}  // namespace rez_adu::coding::decode

namespace rez_adu::coding::encode {
template <>
struct Encode<path::Path> {
    static EncodeResult encode(const path::Path& p, BytesBuilder& out, const CodingVersion&) { return p.encode(out); }
};
}  // namespace rez_adu::coding::encode
