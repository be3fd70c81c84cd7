#pragma once
// Clearing the program ports of stale holders: only listening sockets owned
// by our user whose process runs our own executable (an earlier instance of
// this application) are signalled, through a pidfd; our own process, our
// clients and anything else on the ports are left alone with one log line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace video {

struct StalePortHolderReport {
    std::vector<pid_t> signalled;
    std::vector<std::string> leftAlone;  // one description per holder not signalled
};

StalePortHolderReport clearStaleProgramPortHolders(std::uint16_t firstPort, std::uint16_t lastPort,
                                                   const std::filesystem::path& procRoot = "/proc");

}  // namespace video
