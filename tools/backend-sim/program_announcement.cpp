#include "tools/backend-sim/program_announcement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include <nlohmann/json.hpp>

namespace backend_sim {
namespace {

constexpr std::size_t kMaxPortFileBytes = 16;
constexpr std::size_t kMaxCapabilityFileBytes = 4096;

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct FileRead {
    enum class Outcome { missing, stale, invalid, read };
    Outcome outcome = Outcome::missing;
    timespec modified{};
    std::string text;
    std::string problem;
};

// Opens without following a link and checks what was opened: the files sit
// in a shared folder, so only a regular file of our own user counts.
FileRead readSmallFile(const std::filesystem::path& file, std::size_t maxBytes, timespec notBefore) {
    FileRead result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            result.outcome = FileRead::Outcome::invalid;
            result.problem = std::strerror(errno);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        result.outcome = FileRead::Outcome::invalid;
        result.problem = "not a small regular file of this user";
        return result;
    }
    result.modified = info.st_mtim;
    if (before(info.st_mtim, notBefore)) {
        ::close(fd);
        result.outcome = FileRead::Outcome::stale;
        return result;
    }
    char buffer[kMaxCapabilityFileBytes + 1];
    const std::size_t limit = std::min(maxBytes + 1, sizeof buffer);
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + length, limit - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
        if (length == limit) break;
    }
    ::close(fd);
    if (length > maxBytes) {
        result.outcome = FileRead::Outcome::invalid;
        result.problem = "too long";
        return result;
    }
    result.outcome = FileRead::Outcome::read;
    result.text.assign(buffer, length);
    return result;
}

}  // namespace

ProgramFilePaths ProgramFilePaths::in(const std::string& folder) {
    std::filesystem::path base = "/tmp";
    std::error_code ec;
    if (!folder.empty() && folder.front() == '/' && std::filesystem::is_directory(folder, ec)) base = folder;
    return {base / "feltcast-compositor-port.txt", base / "feltcast-compositor-program.json"};
}

PortAnnouncement readPortFile(const std::filesystem::path& file, timespec notBefore) {
    PortAnnouncement result;
    FileRead read = readSmallFile(file, kMaxPortFileBytes, notBefore);
    result.modified = read.modified;
    switch (read.outcome) {
    case FileRead::Outcome::missing: return result;
    case FileRead::Outcome::stale: result.kind = PortAnnouncement::Kind::stale; return result;
    case FileRead::Outcome::invalid:
        result.kind = PortAnnouncement::Kind::invalid;
        result.problem = read.problem;
        return result;
    case FileRead::Outcome::read: break;
    }
    std::string_view text = read.text;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
        result.kind = PortAnnouncement::Kind::invalid;
        result.problem = "no port number";
        return result;
    }
    result.kind = PortAnnouncement::Kind::fresh;
    result.port = static_cast<std::uint16_t>(port);
    return result;
}

std::optional<std::string> readCapabilities(const std::filesystem::path& file, timespec notBefore) {
    FileRead read = readSmallFile(file, kMaxCapabilityFileBytes, notBefore);
    if (read.outcome != FileRead::Outcome::read) return std::nullopt;
    const auto json = nlohmann::json::parse(read.text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto number = [&](const char* key) -> std::string {
        const auto it = json.find(key);
        return it != json.end() && it->is_number_integer() ? std::to_string(it->get<std::int64_t>()) : "?";
    };
    auto flag = [&](const char* key) -> std::string {
        const auto it = json.find(key);
        return it != json.end() && it->is_boolean() ? (it->get<bool>() ? "yes" : "no") : "?";
    };
    return number("width") + "x" + number("height") + " at " + number("fps") + " fps, " + number("bitrate_bps") +
           " b/s; HEVC track " + flag("hevc") + " (" + number("hevc_bitrate_bps") + " b/s, capable " +
           flag("hevc_capable") + "); 1080p copy " + flag("hd") + " (capable " + flag("hd_capable") + ")";
}

timespec fileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

}  // namespace backend_sim
