#pragma once
// The GL side of a device: its EGL context and the one thread that owns it.
// Internal to platform/gpu.
#include <EGL/egl.h>
#include <GLES3/gl32.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace platform::surface {
class Surface;
}

namespace platform::gpu::detail {

// GL_BGRA_EXT (GL_EXT_read_format_bgra).
constexpr GLenum kBgraExt = 0x80E1;

// A fence shared by the contexts of one share group.
struct SyncHolder {
    GLsync sync = nullptr;
    ~SyncHolder();  // only on a thread with a context of the group
};

// GPU work a command buffer waits for before it completes: a readback of a
// surface-backed texture, or the buffer's own fence. Finished in order.
struct PendingReadback {
    std::function<bool(bool wait)> finish;  // true once done
};

// State that the GL thread owns; kept apart from Core so that the thread can
// finish cleanly even when the last reference to Core goes on that thread.
struct Loop {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread::id threadId;

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::deque<PendingReadback> readbacks;  // GL thread only

    // GL objects shared by all executions (GL thread only).
    GLuint arenaBuffer = 0;
    GLuint vertexArray = 0;
    GLuint scratchFramebuffers[2] = {0, 0};
    GLuint defaultLinearSampler = 0;
    GLuint defaultNearestSampler = 0;
    GLint uniformOffsetAlignment = 16;
    // Anisotropic filtering is a quality hint: honoured on GPUs, left out on
    // software rasterisers, where it costs about ten times a bilinear sample.
    bool anisotropy = false;
    // GL_EXT_read_format_bgra: frames are read back in BGRA order directly.
    bool bgraReadback = false;
    // Staging for uploads that swap red and blue, kept between frames so a
    // frame's upload neither allocates nor clears its size again.
    std::vector<uint8_t> uploadScratch;
};

class Core {
public:
    static Result<std::shared_ptr<Core>, std::string> create(const std::shared_ptr<Core>& shareWith, int minimumMinor);
    ~Core();

    bool onThread() const { return std::this_thread::get_id() == loop_->threadId; }
    void post(std::function<void()> task);
    // Runs the task on the GL thread and waits; runs it at once there.
    void runSync(const std::function<void()>& task);
    Loop& loop() { return *loop_; }

    const std::string& rendererName() const { return renderer_; }
    const std::string& versionText() const { return version_; }
    int minorVersion() const { return minor_; }
    uintptr_t shareGroup() const { return shareGroup_; }


private:
    Core() = default;
    std::shared_ptr<Loop> loop_;
    std::thread thread_;
    std::string renderer_;
    std::string version_;
    int minor_ = 0;
    uintptr_t shareGroup_ = 0;
};

std::string glErrorText(GLenum error);
// Reads level 0 of an RGBA8 texture into the surface's next frame in BGRA
// order and publishes it; answers the new seed (GL thread).
uint32_t readIntoSurface(Loop& loop, GLuint texture, surface::Surface& surface, uint32_t width, uint32_t height);
// Finishes the readbacks that landed; with `wait`, waits a little for the oldest.
void pollReadbacks(Loop& loop, bool wait);

}  // namespace platform::gpu::detail
