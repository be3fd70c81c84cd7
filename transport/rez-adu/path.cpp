#include "transport/rez-adu/path.h"

#include <algorithm>

namespace rez_adu::path {

namespace {
std::string_view trim(std::string_view t) {
    while (!t.empty() && t.front() == '/') t.remove_prefix(1);
    while (!t.empty() && t.back() == '/') t.remove_suffix(1);
    return t;
}

std::string collapse(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        size_t j = t.find('/', i);
        if (j == std::string_view::npos) j = t.size();
        if (j > i) {
            if (!out.empty()) out.push_back('/');
            out.append(t.substr(i, j - i));
        }
        i = j + 1;
    }
    return out;
}
}  // namespace

Path::Path(std::string_view text) {
    std::string_view t = trim(text);
    if (t.find("//") != std::string_view::npos) {
        storage_ = collapse(t);
    } else {
        storage_ = t;
    }
}

Path Path::from(std::string&& text) {
    std::string_view t = trim(text);
    if (t.find("//") != std::string_view::npos) return Path(Owned{}, collapse(t));
    if (t.size() == text.size()) return Path(Owned{}, std::move(text));
    return Path(Owned{}, std::string(t));
}

std::optional<std::pair<std::string_view, Path>> Path::next_part() const {
    std::string_view t = text();
    if (t.empty()) return std::nullopt;
    size_t slash = t.find('/');
    if (slash == std::string_view::npos) return std::make_pair(t, borrowed({}));
    return std::make_pair(t.substr(0, slash), borrowed(t.substr(slash + 1)));
}

std::optional<Path> Path::strip_prefix(const Path& prefix) const {
    std::string_view t = text();
    std::string_view p = prefix.text();
    if (p.empty()) return borrowed(t);
    if (t.size() < p.size() || t.substr(0, p.size()) != p) return std::nullopt;
    if (t.size() == p.size()) return borrowed({});
    if (t[p.size()] != '/') return std::nullopt;
    return borrowed(t.substr(p.size() + 1));
}

Path Path::join(const Path& other) const {
    if (empty()) return other.to_owned();
    if (other.empty()) return to_owned();
    std::string s(text());
    s.push_back('/');
    s.append(other.text());
    return Path(Owned{}, std::move(s));
}

coding::decode::DecodeResult<Path> Path::decode(coding::Cursor& c) {
    auto s = coding::decode::decode_string(c, std::nullopt);
    if (!s) return Err{s.error()};
    return Path::from(std::move(s).value());
}

PathPrefixes::PathPrefixes(std::vector<Path> paths) {
    for (Path& p : paths) p = std::move(p).into_owned();
    std::stable_sort(paths.begin(), paths.end(), [](const Path& a, const Path& b) {
        if (a.text().size() != b.text().size()) return a.text().size() < b.text().size();
        return a.text() < b.text();
    });
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (Path& p : paths) {
        bool covered = std::any_of(list_.begin(), list_.end(), [&](const Path& kept) { return kept.covers(p); });
        if (!covered) list_.push_back(std::move(p));
    }
}

}  // namespace rez_adu::path
