#pragma once
// Protocol versions of the lite and IETF families, their texts, ALPN texts
// and setup wire codes, and ordered version lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/rez-adu/result.h"

namespace rez_adu::lite::version {
enum class Version : uint8_t { Lite01, Lite02, Lite03, Lite04 };
}
namespace rez_adu::ietf::version {
enum class Version : uint8_t { Draft14, Draft15, Draft16, Draft17, Draft18 };
}

namespace rez_adu::version {

class Version {
public:
    enum class Kind : uint8_t { Lite, Ietf };
    constexpr Version(lite::version::Version v) : kind_(Kind::Lite), n_(static_cast<uint8_t>(v)) {}  // NOLINT
    constexpr Version(ietf::version::Version v) : kind_(Kind::Ietf), n_(static_cast<uint8_t>(v)) {}  // NOLINT

    Kind kind() const { return kind_; }
    // The IETF ordinal (Draft14 = 0) or the lite position (Lite01 = 0).
    uint8_t ordinal() const { return n_; }
    std::string text() const;
    std::string alpn() const;
    uint64_t wire_code() const;
    static Result<Version, std::string> parse(std::string_view text);
    static std::optional<Version> from_alpn(std::string_view alpn);
    bool operator==(const Version&) const = default;

private:
    Kind kind_;
    uint8_t n_;
};

class Versions {
public:
    Versions() : Versions(all()) {}
    explicit Versions(std::vector<Version> list) : list_(std::move(list)) {}
    Versions(Version v) : list_{v} {}  // NOLINT
    static Versions all();
    const std::vector<Version>& list() const { return list_; }
    std::vector<std::string> alpns() const;
    std::optional<Versions> filter(const Versions& other) const;
    std::optional<Version> select(Version v) const;
    bool contains(Version v) const;
    std::vector<uint64_t> wire_codes() const;
    bool operator==(const Versions&) const = default;

private:
    std::vector<Version> list_;
};

}  // namespace rez_adu::version

namespace rez_adu::ietf::setup {
// The unified setup message exists only for Draft17 and Draft18; anything
// else is a programming error.
void check_version(version::Version v);
}
