#pragma once
// The two files through which the application announces its program stream:
// the port file (the loopback port of its program listener) and the
// capability file (one JSON line: size, rate, bitrates, second track). Files
// written before the engine started belong to an earlier run and are stale.
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace backend_sim {

struct ProgramFilePaths {
    std::filesystem::path portFile;
    std::filesystem::path capabilityFile;
    // The application's names in `folder`; /tmp when the folder is empty or
    // no directory (the application falls back the same way).
    static ProgramFilePaths in(const std::string& folder);
};

struct PortAnnouncement {
    enum class Kind { missing, stale, invalid, fresh };
    Kind kind = Kind::missing;
    std::uint16_t port = 0;  // when fresh
    timespec modified{};     // tells rewrites of the file apart
    std::string problem;     // when invalid
};

// Reads the port file: a regular file of ours (not a link), the decimal port
// and a line feed, modified at or after `notBefore`.
PortAnnouncement readPortFile(const std::filesystem::path& file, timespec notBefore);

// A one-line summary of a fresh, well-formed capability file, or none.
std::optional<std::string> readCapabilities(const std::filesystem::path& file, timespec notBefore);

// The kernel's coarse wall clock, which file modification times come from:
// a file written after this reading is never dated before it.
timespec fileClockNow();

}  // namespace backend_sim
