#pragma once
// The process table and TCP listeners as /proc shows them: who listens on a
// port, which processes hold which sockets, and each process's owner and
// command line (read from cmdline, since comm is cut at 15 characters).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::process {

struct TcpListener {
    std::uint16_t port = 0;
    uid_t uid = 0;
    std::uint64_t inode = 0;
};

struct ProcessEntry {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string commandLine;  // the arguments joined by single spaces
};

class ProcTable {
public:
    // Reads the real /proc, or another root that has the same layout (tests).
    explicit ProcTable(std::filesystem::path root = "/proc");

    // Sockets in the LISTEN state on the port, IPv4 and IPv6.
    std::vector<TcpListener> listeners(std::uint16_t port) const;
    // Processes whose open descriptors include one of the socket inodes. Only
    // processes whose descriptors we may read are seen (our own user's).
    std::vector<pid_t> socketHolders(const std::vector<std::uint64_t>& inodes) const;
    // Every process whose command line can be read, in ascending pid order.
    std::vector<ProcessEntry> processes() const;
    std::optional<ProcessEntry> process(pid_t pid) const;

private:
    std::filesystem::path root_;
};

// The file name of a command line's first argument ("feltcast-backend" for
// "/opt/app/feltcast-backend --x"); empty for an empty line.
std::string programName(const std::string& commandLine);

// Sends a signal through a pidfd, only when the process still runs as the
// given user. False when it could not be sent.
bool signalProcessOfUser(pid_t pid, int signalNumber, uid_t uid);

}  // namespace platform::process
