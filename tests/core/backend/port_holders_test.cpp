// Port holders and stale engines from a fake /proc tree.
#include <gtest/gtest.h>

#include "core/backend/port_holders.h"

#include <unistd.h>

#include <fstream>

namespace core::backend {
namespace {
namespace fs = std::filesystem;

class FakeProc {
public:
    FakeProc() {
        char pattern[] = "/tmp/fc-proc-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "net");
        std::ofstream(root / "net" / "tcp") << "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
        std::ofstream(root / "net" / "tcp6") << "  sl  local_address remote_address st ...\n";
    }
    ~FakeProc() { fs::remove_all(root); }

    // A socket row on port 0x0BB8 (3000) in the given state for a uid.
    void socket(const char* table, const char* state, unsigned uid, unsigned inode) {
        std::ofstream(root / "net" / table, std::ios::app)
            << "   0: 0100007F:0BB8 00000000:0000 " << state << " 00000000:00000000 00:00000000 00000000  " << uid
            << "        0 " << inode << " 1 0000000000000000 100 0 0 10 0\n";
    }
    void process(pid_t pid, const std::string& commandLine, std::vector<unsigned> socketInodes = {}) {
        fs::path dir = root / std::to_string(pid);
        fs::create_directories(dir / "fd");
        std::string raw = commandLine;
        for (auto& c : raw)
            if (c == ' ') c = '\0';
        std::ofstream(dir / "cmdline", std::ios::binary) << raw;
        int fd = 3;
        for (unsigned inode : socketInodes)
            fs::create_symlink("socket:[" + std::to_string(inode) + "]", dir / "fd" / std::to_string(fd++));
    }

    fs::path root;
};

TEST(PortHolders, OnlyOurListenersAreHoldersAndClientsAreNot) {
    FakeProc proc;
    const uid_t me = ::getuid();
    proc.socket("tcp", "0A", me, 111);  // our engine listening
    proc.socket("tcp", "01", me, 222);  // a browser connected to it
    proc.process(500, "/usr/bin/firefox --new-window", {222});
    proc.process(812, "/opt/feltcast/feltcast-backend", {111});
    PortHolders holders(platform::process::ProcTable(proc.root), me);

    EXPECT_EQ(holders.findPortHolder(3000, 1), (PortConflict{812, "feltcast-backend", 3000}));
    EXPECT_EQ(holders.ownListenerPids(3000), std::vector<pid_t>{812});
    EXPECT_FALSE(holders.findPortHolder(3000, 812)) << "our own listener is not a conflict";
    EXPECT_FALSE(holders.findPortHolder(4000, 1));
}

TEST(PortHolders, AnotherUsersListenerIsReportedButNeverOurs) {
    FakeProc proc;
    proc.socket("tcp6", "0A", ::getuid() + 4242, 333);
    proc.process(900, "/usr/sbin/other-daemon", {333});
    PortHolders holders(platform::process::ProcTable(proc.root), ::getuid());

    EXPECT_EQ(holders.findPortHolder(3000, 1), (PortConflict{0, "Unknown", 3000}));
    EXPECT_TRUE(holders.ownListenerPids(3000).empty());
    EXPECT_FALSE(holders.listenerIsOurs(3000));
}

TEST(PortHolders, StaleEnginesAreListedAndToolServersSpared) {
    FakeProc proc;
    proc.process(812, "python3 app.py");
    proc.process(813, "/Applications/Feltcast/feltcast-backend --mcp-stdio");
    proc.process(814, "/usr/bin/python app.py --delay-tail");
    proc.process(815, "/usr/bin/vim app.py");
    proc.process(816, "/opt/feltcast/feltcast-backend");
    PortHolders holders(platform::process::ProcTable(proc.root), ::getuid());

    auto stale = holders.listBackendProcesses(816);
    EXPECT_EQ(stale.toEnd, std::vector<pid_t>{812});
    EXPECT_EQ(stale.toSpare, (std::set<pid_t>{813, 814}));

    PortHolders asSomeoneElse(platform::process::ProcTable(proc.root), ::getuid() + 1);
    EXPECT_TRUE(asSomeoneElse.listBackendProcesses(1).toEnd.empty()) << "another user's engines are not ours";
}

}  // namespace
}  // namespace core::backend
