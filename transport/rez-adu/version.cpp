#include "transport/rez-adu/version.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace rez_adu::version {

namespace {
using L = lite::version::Version;
using I = ietf::version::Version;
struct Row { Version v; const char* text; const char* alpn; uint64_t code; };
const Row kTable[] = {
    {L::Lite01, "zed-ided-01", "moql", 0xff0dad01},
    {L::Lite02, "zed-ided-02", "moql", 0xff0dad02},
    {L::Lite03, "zed-ided-03", "zed-ided-03", 0xff0dad03},
    {L::Lite04, "zed-ided-04", "zed-ided-04", 0xff0dad04},
    {I::Draft14, "moq-transport-14", "moq-00", 0xff00000e},
    {I::Draft15, "moq-transport-15", "moqt-15", 0xff00000f},
    {I::Draft16, "moq-transport-16", "moqt-16", 0xff000010},
    {I::Draft17, "moq-transport-17", "moqt-17", 0xff000011},
    {I::Draft18, "moq-transport-18", "moqt-18", 0xff000012},
};
const Row& rowOf(const Version& v) {
    return kTable[(v.kind() == Version::Kind::Lite ? 0 : 4) + v.ordinal()];
}
}  // namespace

std::string Version::text() const { return rowOf(*this).text; }
std::string Version::alpn() const { return rowOf(*this).alpn; }
uint64_t Version::wire_code() const { return rowOf(*this).code; }

Result<Version, std::string> Version::parse(std::string_view text) {
    for (const Row& r : kTable) {
        if (text == r.text) return r.v;
    }
    return Err{"unknown version: " + std::string(text)};
}

std::optional<Version> Version::from_alpn(std::string_view alpn) {
    if (alpn == "moql") return std::nullopt;  // names Lite01 and Lite02 together
    for (const Row& r : kTable) {
        if (alpn == r.alpn) return r.v;
    }
    return std::nullopt;
}

Versions Versions::all() {
    return Versions(std::vector<Version>{L::Lite04, L::Lite03, L::Lite02, L::Lite01, I::Draft18, I::Draft17,
                                         I::Draft16, I::Draft15, I::Draft14});
}

std::vector<std::string> Versions::alpns() const {
    std::vector<std::string> out;
    for (const Version& v : list_) {
        std::string a = v.alpn();
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(std::move(a));
    }
    return out;
}

std::optional<Versions> Versions::filter(const Versions& other) const {
    std::vector<Version> out;
    for (const Version& v : list_) {
        if (other.contains(v)) out.push_back(v);
    }
    if (out.empty()) return std::nullopt;
    return Versions(std::move(out));
}

std::optional<Version> Versions::select(Version v) const {
    if (contains(v)) return v;
    return std::nullopt;
}

bool Versions::contains(Version v) const { return std::find(list_.begin(), list_.end(), v) != list_.end(); }

std::vector<uint64_t> Versions::wire_codes() const {
    std::vector<uint64_t> out;
    for (const Version& v : list_) out.push_back(v.wire_code());
    return out;
}

}  // namespace rez_adu::version

namespace rez_adu::ietf::setup {
void check_version(version::Version v) {
    if (v == version::Version(ietf::version::Version::Draft17) || v == version::Version(ietf::version::Version::Draft18)) {
        return;
    }
    std::fputs("internal error: Setup is draft-17+ only\n", stderr);
    std::abort();
}
}  // namespace rez_adu::ietf::setup
