// The FIFO whose opening by a reader says that something consumes the
// program (no data goes through it). Made 0600 and only ever replaced when
// it is our own FIFO; opened write-only, non-blocking and without following
// links, polled until a reader appears.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/observe/notification_center.h"
#include "video/compositor/video_compositor.h"
#include "video/compositor/video_pipeline_log.h"

using platform::dispatch::DispatchQueue;

namespace {
constexpr auto kReaderPoll = std::chrono::milliseconds(200);
}

void VideoCompositor::setupVideoPipe() {
    const std::string& path = environment_.pipePath;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISFIFO(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlink(path.c_str());
        } else {
            video::pipelineSystemLog(" Pipe path is taken by something that is not our FIFO; left alone: " + path,
                                     video::PipelineLogLevel::warning);
            return;
        }
    }
    if (::mkfifo(path.c_str(), 0600) != 0)
        video::pipelineSystemLog(" mkfifo failed (checking if exists...): " + std::string(strerrorname_np(errno)),
                                 video::PipelineLogLevel::warning);
    video::pipelineSystemLogDefault(" Video Pipe created at " + path);
    video::pipelineSystemLog(" Waiting for FFmpeg to connect to pipe...");
    auto self = weak();
    pipeQueue_.async([self] {
        if (auto c = self.lock()) c->waitForPipeReader();
    });
}

void VideoCompositor::waitForPipeReader() {
    const std::string& path = environment_.pipePath;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()) {
        video::pipelineSystemLog(" Failed to open pipe: not our FIFO", video::PipelineLogLevel::error);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {  // no reader yet
            auto self = weak();
            pipeQueue_.asyncAfter(kReaderPoll, [self] {
                if (auto c = self.lock()) c->waitForPipeReader();
            });
            return;
        }
        video::pipelineSystemLog(" Failed to open pipe: " + std::string(strerrorname_np(errno)),
                                 video::PipelineLogLevel::error);
        return;
    }
    {
        std::lock_guard guard(stateLock_);
        pipeFd_ = fd;
    }
    std::signal(SIGPIPE, SIG_IGN);
    auto self = weak();
    DispatchQueue::main().async([self] {
        if (auto c = self.lock()) c->pipeReaderConnected();
    });
}

void VideoCompositor::pipeReaderConnected() {
    connectedClients.set(1);
    {
        std::lock_guard guard(stateLock_);
        isPipeOpenAtomic_ = true;
    }
    video::pipelineSystemLogDefault(" FFmpeg connected to pipe!");
    if (isCompositing.get()) return;
    video::pipelineSystemLogDefault(" Auto-starting compositor for broadcast...");
    platform::observe::NotificationCenter::defaultCenter().post(kAutoStartCompositor);
}

bool VideoCompositor::isPipeOpen() const {
    std::lock_guard guard(stateLock_);
    return isPipeOpenAtomic_;
}
