#include "platform/process/proc_table.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace platform::process {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxCommandLine = 64 * 1024;

std::optional<long> parseDecimal(std::string_view text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One line of /proc/net/tcp: "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...".
std::optional<TcpListener> parseTcpLine(const std::string& line, std::uint16_t wantedPort) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        return std::nullopt;
    if (state != "0A") return std::nullopt;  // TCP_LISTEN
    auto colon = local.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    unsigned port = 0;
    std::string_view portHex(local.data() + colon + 1, local.size() - colon - 1);
    auto [end, error] = std::from_chars(portHex.data(), portHex.data() + portHex.size(), port, 16);
    if (error != std::errc() || end != portHex.data() + portHex.size() || port != wantedPort) return std::nullopt;
    auto uidValue = parseDecimal(uid);
    std::uint64_t inodeValue = 0;
    auto inodeParse = std::from_chars(inode.data(), inode.data() + inode.size(), inodeValue);
    if (!uidValue || inodeParse.ec != std::errc()) return std::nullopt;
    return TcpListener{static_cast<std::uint16_t>(port), static_cast<uid_t>(*uidValue), inodeValue};
}

std::vector<pid_t> numericEntries(const fs::path& root) {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        if (auto value = parseDecimal(entry.path().filename().string()); value && *value > 0)
            pids.push_back(static_cast<pid_t>(*value));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

}  // namespace

ProcTable::ProcTable(fs::path root) : root_(std::move(root)) {}

std::vector<TcpListener> ProcTable::listeners(std::uint16_t port) const {
    std::vector<TcpListener> found;
    for (const char* table : {"net/tcp", "net/tcp6"}) {
        std::ifstream file(root_ / table);
        std::string line;
        std::getline(file, line);  // header
        while (std::getline(file, line)) {
            if (auto listener = parseTcpLine(line, port)) found.push_back(*listener);
        }
    }
    return found;
}

std::vector<pid_t> ProcTable::socketHolders(const std::vector<std::uint64_t>& inodes) const {
    std::set<std::string> wanted;
    for (auto inode : inodes) wanted.insert("socket:[" + std::to_string(inode) + "]");
    std::vector<pid_t> holders;
    if (wanted.empty()) return holders;
    for (pid_t pid : numericEntries(root_)) {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(root_ / std::to_string(pid) / "fd", error)) {
            std::error_code linkError;
            auto target = fs::read_symlink(fd.path(), linkError);
            if (!linkError && wanted.count(target.string())) {
                holders.push_back(pid);
                break;
            }
        }
    }
    return holders;
}

std::optional<ProcessEntry> ProcTable::process(pid_t pid) const {
    const fs::path dir = root_ / std::to_string(pid);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
    std::ifstream file(dir / "cmdline", std::ios::binary);
    if (!file) return std::nullopt;
    std::string raw(kMaxCommandLine, '\0');
    file.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    raw.resize(static_cast<std::size_t>(file.gcount()));
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    if (raw.empty()) return std::nullopt;  // kernel threads and zombies
    std::replace(raw.begin(), raw.end(), '\0', ' ');
    return ProcessEntry{pid, info.st_uid, raw};
}

std::vector<ProcessEntry> ProcTable::processes() const {
    std::vector<ProcessEntry> entries;
    for (pid_t pid : numericEntries(root_))
        if (auto entry = process(pid)) entries.push_back(std::move(*entry));
    return entries;
}

std::string programName(const std::string& commandLine) {
    std::string first = commandLine.substr(0, commandLine.find(' '));
    auto slash = first.rfind('/');
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

bool signalProcessOfUser(pid_t pid, int signalNumber, uid_t uid) {
    if (pid <= 0) return false;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) return false;
    // Check the owner after taking the pidfd: the pid cannot be reused now.
    struct stat info {};
    bool sent = false;
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == uid)
        sent = ::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0) == 0;
    ::close(pidfd);
    return sent;
}

}  // namespace platform::process
