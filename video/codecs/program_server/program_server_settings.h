#pragma once
// Where the program stream is served and announced: the port range of the
// loopback listener and the two files the backend reads.
#include <cstdint>
#include <string>

namespace video {

struct ProgramServerSettings {
    std::uint16_t basePort = 8899;
    std::uint16_t portCount = 11;
    std::string portFile = "/tmp/feltcast-compositor-port.txt";
    std::string capabilityFile = "/tmp/feltcast-compositor-program.json";

    std::uint16_t lastPort() const { return static_cast<std::uint16_t>(basePort + portCount - 1); }
    // "8899–8909" for the log lines.
    std::string rangeText() const;

    // The defaults, with FC_PROGRAM_PORT_BASE (1024...65525) and
    // FC_PROGRAM_FILES_DIR (a directory for both files) when set and valid.
    static ProgramServerSettings fromEnvironment();
};

}  // namespace video
