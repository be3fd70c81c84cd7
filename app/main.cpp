// Program entry: starts the session log and the application (which brings up
// the backend engine and follows the game), runs the main queue until the
// operator quits (SIGINT or SIGTERM), then stops the application in order and
// ends the session log on the way out.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/application.h"
#include "core/services/log.h"
#include "core/services/log_file_writer.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/main_queue.h"

namespace {

// Quit requests arrive as signals; a thread of ours waits for them so the
// main queue sees an ordinary quit rather than work inside a handler. The
// application hears of it at once: a terminal's Ctrl-C also reaches the
// engine (it shares our process group), which must not be relaunched.
void watchForQuitSignals(sigset_t signals, app::Application& application) {
    std::thread([signals, &application] {
        int received = 0;
        sigwait(&signals, &received);
        application.beginQuit();
        platform::dispatch::DispatchQueue::main().async([received] {
            Log::write(Log::startup, std::string("Quit requested (") + strsignal(received) + ")", Log::Level::default_);
            platform::dispatch::MainQueue::quit();
        });
    }).detach();
}

}  // namespace

int main() {
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);  // inherited by every thread made after this
    platform::dispatch::MainQueue::adoptCurrentThread();

    Log::write(Log::startup, "Feltcast starting", Log::Level::default_);
    const std::string logPath = Log::fileWriter().filePath();
    std::printf("Feltcast is running. Session log: %s\nPress Ctrl-C to quit.\n",
                logPath.empty() ? "(none in this run)" : logPath.c_str());
    std::fflush(stdout);

    app::Application application(app::Application::Options{});
    application.start();
    watchForQuitSignals(quitSignals, application);
    platform::dispatch::MainQueue::run();
    application.stop();

    Log::write(Log::startup, "Feltcast stopped", Log::Level::default_);
    Log::endSession();
    return 0;
}
