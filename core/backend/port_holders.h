#pragma once
// Who holds the engine's port, and which processes are stale engines. Read
// from /proc. Only listeners and processes of our own user are ever named as
// ours or signalled: a client connected to the port (a browser on the
// engine's pages) is not a holder, and another user's process is left alone.
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/backend/backend_status.h"
#include "platform/process/proc_table.h"

namespace core::backend {

struct EngineMatch {
    // A command line containing one of these is an engine…
    std::vector<std::string> enginePatterns{"feltcast-backend", "python3 app.py", "python app.py"};
    // …and one also containing one of these is spared (assistant tool servers).
    std::vector<std::string> sparePatterns{"--mcp-stdio", "--delay-tail"};
};

struct StaleEngines {
    std::vector<pid_t> toEnd;  // in process-table order
    std::set<pid_t> toSpare;
};

class PortHolders {
public:
    explicit PortHolders(platform::process::ProcTable table = platform::process::ProcTable(), uid_t uid = ::getuid(),
                         EngineMatch match = {});

    // The holder of a listening socket on the port other than ourselves.
    // A listener of another user is reported with pid 0 and "Unknown".
    std::optional<PortConflict> findPortHolder(std::uint16_t port, pid_t ownPid) const;
    StaleEngines listBackendProcesses(pid_t ownPid) const;
    // Our own user's listeners on the port and their processes.
    std::vector<pid_t> ownListenerPids(std::uint16_t port) const;
    // True when something listens on the port and a listener is ours.
    bool listenerIsOurs(std::uint16_t port) const;

    // SIGTERM to every stale engine and every other holder of the port of our
    // user, except ourselves and spared engines. Returns the pids signalled.
    std::vector<pid_t> killStaleBackends(std::uint16_t port, pid_t ownPid) const;

private:
    platform::process::ProcTable table_;
    uid_t uid_;
    EngineMatch match_;
};

}  // namespace core::backend
