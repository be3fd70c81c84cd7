// feltcast-backend (simulator): a stand-in for the local backend engine.
// Started without arguments it serves the engine's HTTP endpoints and game
// WebSocket on 127.0.0.1 and plays a scripted show; with a data root it also
// reads and records the application's program stream. Its knobs come from the
// environment (see README.md). Started with "--mcp-stdio" or "--delay-tail"
// it stays up without the port, as assistant-tool engines do.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "tools/backend-sim/faults.h"
#include "tools/backend-sim/program_reader.h"
#include "tools/backend-sim/program_requests.h"
#include "tools/backend-sim/server.h"
#include "tools/backend-sim/show_hub.h"
#include "tools/backend-sim/sim_config.h"
#include "tools/backend-sim/sim_log.h"
#include "tools/backend-sim/thread_report.h"

namespace {

using namespace backend_sim;

constexpr int kExitBadSetting = 2;
constexpr int kExitCannotListen = 1;

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&set, sig);
    return set;
}

// Waits for signals on the main thread until one asks the program to end.
void waitForEnd(const sigset_t& signals, const SimConfig& config, ThreadReport& report, std::size_t slot) {
    for (;;) {
        report.update(slot, "waiting for signals");
        int sig = 0;
        if (sigwait(&signals, &sig) != 0) continue;
        if (sig == SIGUSR1) {
            const std::string text = report.describe();
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
            continue;
        }
        if (sig == SIGTERM && config.ignoreSigterm) {
            logLine("SIGTERM received and ignored (FELTCAST_SIM_IGNORE_SIGTERM=1)");
            continue;
        }
        logLine(std::string("received ") + (sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP") +
                "; stopping");
        return;
    }
}

void logLaunchEnvironment(const SimConfig& config) {
    auto path = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(name) + "=" + (value ? value : "(unset)");
    };
    logLine(path("FELTCAST_DATA_ROOT") + " " + path("FELTCAST_ACCOUNT_BINDING_PATH") + " " +
            path("FELTCAST_RECORDINGS_BASE"));
    logLine(std::string("operator account: ") + (config.operatorSignedIn ? "signed in" : "none") +
            (config.offline ? "; offline (no online service)" : ""));
}

}  // namespace

int main(int argc, char** argv) {
    // Port and capability files written before this moment are an earlier run's.
    const timespec startedAt = fileClockNow();
    bool detached = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--mcp-stdio" || arg == "--delay-tail") {
            detached = true;
        } else {
            std::fprintf(stderr,
                         "feltcast-backend (simulator): unknown argument \"%s\"\n"
                         "usage: feltcast-backend [--mcp-stdio | --delay-tail]\n",
                         argv[i]);
            return kExitBadSetting;
        }
    }

    auto config = configFromEnvironment([](const char* name) { return std::getenv(name); });
    if (!config) {
        logLine("bad setting: " + config.error());
        return kExitBadSetting;
    }
    auto faults = parseFaults(config->faults);
    if (!faults) {
        logLine("bad setting: FELTCAST_SIM_FAULTS: " + faults.error());
        return kExitBadSetting;
    }

    // Signals are taken synchronously by the main thread; every other thread
    // inherits the blocked mask.
    const sigset_t signals = handledSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ThreadReport report;
    const std::size_t mainSlot = report.enter("main", "starting");

    if (detached) {
        logLine("started as a tool engine (" + std::string(argv[1]) + "): staying up without the port");
        waitForEnd(signals, *config, report, mainSlot);
        return 0;
    }

    logLaunchEnvironment(*config);
    ShowHub hub;
    FaultSwitch faultSwitch(*faults, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(config->faultDelaySeconds)));
    Server server(*config, hub, faultSwitch, report);
    if (auto listening = server.listen(config->port); !listening) {
        logLine(listening.error());
        return kExitCannotListen;
    }

    ShowSettings settings;
    settings.seed = config->seed;
    settings.seatCount = config->seatCount;
    settings.nightHands = config->nightHands;
    settings.playerNames = config->playerNames;
    settings.speed = config->speed;
    ShowRunner show(settings, config->speed, hub, report);
    if (config->hevcKbps >= 0) hub.setGreeting({streamCodecsMessage(config->hevcKbps)});
    show.start();
    std::thread network([&server] { server.run(); });

    std::unique_ptr<ProgramReader> programReader;
    if (auto readerSettings = programReaderSettingsFor(*config, startedAt)) {
        readerSettings->onConnected = [&hub] { hub.announce(requestKeyframeMessage()); };
        programReader = std::make_unique<ProgramReader>(std::move(*readerSettings));
        programReader->start();
    } else {
        logLine("program: FELTCAST_DATA_ROOT is not set; the program stream is not read");
    }

    char speed[32];
    std::snprintf(speed, sizeof speed, "%g", config->speed);
    logLine("listening on 127.0.0.1:" + std::to_string(config->port) + " (seed " + std::to_string(config->seed) +
            ", speed " + speed + ", faults " + faultNames(*faults) + ")");

    waitForEnd(signals, *config, report, mainSlot);
    if (programReader) programReader->stop();
    show.stop();
    server.stop();
    network.join();
    logLine("stopped");
    return 0;
}
