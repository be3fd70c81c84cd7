#pragma once
// A tiny stand-in engine for the launcher's tests. The test binary becomes it
// when started with FC_FAKE_ENGINE_MODE set (before main runs): it listens on
// 127.0.0.1 at FELTCAST_SIM_PORT and answers GET /health.
//
// Modes: "healthy"; "exit" (exits at once with code 3); "ignore-term"
// (healthy, ignores SIGTERM). Every start appends its pid to the file named
// by FC_FAKE_ENGINE_LOG. While the file FC_FAKE_ENGINE_HANG holds the
// engine's own pid, it accepts connections and never answers.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fake_engine {

// A free loopback port, chosen by the kernel.
std::uint16_t freePort();
// The pids of the engines started so far, from the launch log.
std::vector<pid_t> launches(const std::filesystem::path& log);
bool processAlive(pid_t pid);

}  // namespace fake_engine
