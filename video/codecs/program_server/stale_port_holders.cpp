#include "video/codecs/program_server/stale_port_holders.h"

#include <csignal>
#include <set>
#include <unistd.h>

#include "core/services/log.h"
#include "platform/process/proc_table.h"

namespace video {
namespace {

std::filesystem::path executableOf(const std::filesystem::path& procRoot, pid_t pid) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(procRoot / std::to_string(pid) / "exe", ec);
    return ec ? std::filesystem::path() : target;
}

}  // namespace

StalePortHolderReport clearStaleProgramPortHolders(std::uint16_t firstPort, std::uint16_t lastPort,
                                                   const std::filesystem::path& procRoot) {
    StalePortHolderReport report;
    const platform::process::ProcTable table(procRoot);
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    const auto ourExecutable = executableOf("/proc", self);
    std::set<pid_t> seen;
    for (unsigned port = firstPort; port <= lastPort; ++port) {
        std::vector<std::uint64_t> ours;
        for (const auto& listener : table.listeners(static_cast<std::uint16_t>(port))) {
            if (listener.uid == me) {
                ours.push_back(listener.inode);
            } else {
                const std::string line = "port " + std::to_string(port) + " held by uid " +
                                         std::to_string(listener.uid) + ": left alone";
                report.leftAlone.push_back(line);
                Log::write(Log::video, " OUT   │ Stale-port check: " + line, Log::Level::info);
            }
        }
        if (ours.empty()) continue;
        for (pid_t pid : table.socketHolders(ours)) {
            if (!seen.insert(pid).second) continue;
            const auto exe = executableOf(procRoot, pid);
            if (pid == self || ourExecutable.empty() || exe != ourExecutable) {
                const std::string line = "port " + std::to_string(port) + " held by pid " + std::to_string(pid) +
                                         (pid == self ? " (this process)" : " (" + exe.string() + ")") +
                                         ": left alone";
                report.leftAlone.push_back(line);
                Log::write(Log::video, " OUT   │ Stale-port check: " + line, Log::Level::info);
                continue;
            }
            if (platform::process::signalProcessOfUser(pid, SIGKILL, me)) report.signalled.push_back(pid);
        }
    }
    return report;
}

}  // namespace video
