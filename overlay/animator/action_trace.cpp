#include "overlay/animator/action_trace.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/paths.h"

ActionTrace::ActionTrace(std::filesystem::path file, std::uintmax_t maxBytes)
    : file_(std::move(file)),
      maxBytes_(maxBytes),
      queue_(std::make_unique<platform::dispatch::DispatchQueue>("fc.actionTrace")) {}

ActionTrace::~ActionTrace() { flush(); }

ActionTrace* ActionTrace::shared() {
    static ActionTrace* trace = []() -> ActionTrace* {
        const char* value = std::getenv("FC_ACTION_TRACE");
        if (!value || std::strcmp(value, "1") != 0) return nullptr;
        const auto folder = platform::paths::resolveHomeRelative("Library/Logs/Feltcast");
        static ActionTrace instance(folder / "fc_action_trace.log");
        return &instance;
    }();
    return trace;
}

void ActionTrace::traceAction(std::string line) {
    queue_->async([this, line = std::move(line)] { appendActionTrace(line); });
}

void ActionTrace::flush() {
    queue_->sync([] {});
}

void ActionTrace::appendActionTrace(const std::string& line) {
    const std::string data = line + "\n";
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const auto size = std::filesystem::file_size(file_, ec);
    if (!ec && size + data.size() > maxBytes_) {
        auto older = file_;
        older += ".1";
        std::filesystem::rename(file_, older, ec);
    }
    // Never follow a link planted at the trace's name; the file is the user's alone.
    const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;  // a lost line never disturbs the overlay
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= std::size_t(n);
    }
    ::close(fd);
}

void traceAction(std::string line) {
    if (auto* trace = ActionTrace::shared()) trace->traceAction(std::move(line));
}
