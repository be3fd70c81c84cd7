#include "platform/gpu/detail/gl_core.h"

#include <EGL/eglext.h>
#include <fcntl.h>
#include <gbm.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#include "platform/gpu/detail/gl_formats.h"
#include "platform/surface/surface.h"

namespace platform::gpu::detail {

namespace {

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    }
    return false;
}

std::string eglErrorText() {
    char text[32];
    std::snprintf(text, sizeof text, "EGL error 0x%04x", eglGetError());
    return text;
}

// The process's EGL display: Mesa's surfaceless platform, else a render
// node through GBM, else the default display. Made once.
struct DisplayChoice {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
};

DisplayChoice openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    std::string tried;
    auto initialise = [&](EGLDisplay display, const char* what) {
        if (display == EGL_NO_DISPLAY) {
            tried += std::string(tried.empty() ? "" : "; ") + what + ": no display";
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            tried += std::string(tried.empty() ? "" : "; ") + what + ": " + eglErrorText();
            return false;
        }
        return true;
    };
    if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (initialise(display, "surfaceless platform")) return {display, {}};
    }
    if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_KHR_platform_gbm")) {
        std::error_code ignored;
        for (int node = 128; node < 136; ++node) {
            std::string path = "/dev/dri/renderD" + std::to_string(node);
            if (!std::filesystem::exists(path, ignored)) continue;
            int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) continue;
            gbm_device* gbm = gbm_create_device(fd);  // kept for the process's life
            if (!gbm) {
                close(fd);
                continue;
            }
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_GBM_KHR, gbm, nullptr);
            if (initialise(display, path.c_str())) return {display, {}};
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (initialise(display, "default display")) return {display, {}};
    return {EGL_NO_DISPLAY, tried};
}

const DisplayChoice& processDisplay() {
    static const DisplayChoice choice = openDisplay();
    return choice;
}

struct Started {
    std::string renderer, version;
    int minor = 0;
};

Result<Started, std::string> startContext(Loop& loop, EGLContext share, int minimumMinor) {
    const DisplayChoice& choice = processDisplay();
    if (choice.display == EGL_NO_DISPLAY) return Err("no EGL display (" + choice.error + ")");
    EGLDisplay display = choice.display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return Err("eglBindAPI(OpenGL ES): " + eglErrorText());
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context"))
        return Err(std::string("EGL display cannot make a context current without a surface"));
    EGLConfig config = nullptr;
    if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        EGLint count = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
            return Err(std::string("no EGL config for OpenGL ES 3"));
    }
    EGLContext context = EGL_NO_CONTEXT;
    for (int minor = 2; minor >= minimumMinor && context == EGL_NO_CONTEXT; --minor) {
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, minor, EGL_NONE};
        context = eglCreateContext(display, config, share, attributes);
    }
    if (context == EGL_NO_CONTEXT)
        return Err("no OpenGL ES 3." + std::to_string(minimumMinor) + " context: " + eglErrorText());
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        std::string error = eglErrorText();
        eglDestroyContext(display, context);
        return Err("eglMakeCurrent: " + error);
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < minimumMinor)) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return Err("the GL context is OpenGL ES " + std::to_string(major) + "." + std::to_string(minor) +
                   ", older than 3." + std::to_string(minimumMinor));
    }
    loop.display = display;
    loop.context = context;

    glGenBuffers(1, &loop.arenaBuffer);
    glGenVertexArrays(1, &loop.vertexArray);
    glBindVertexArray(loop.vertexArray);
    glGenFramebuffers(2, loop.scratchFramebuffers);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &loop.uniformOffsetAlignment);
    if (loop.uniformOffsetAlignment < 16) loop.uniformOffsetAlignment = 16;
    const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* rendererText = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = rendererText ? rendererText : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos ||
                          renderer.find("SwiftShader") != std::string::npos;
    loop.anisotropy = !software && hasExtension(glExtensions, "GL_EXT_texture_filter_anisotropic");
    loop.bgraReadback = hasExtension(glExtensions, "GL_EXT_read_format_bgra");
    GLuint samplers[2];
    glGenSamplers(2, samplers);
    loop.defaultLinearSampler = samplers[0];
    loop.defaultNearestSampler = samplers[1];
    for (GLuint sampler : samplers) {
        GLint filter = sampler == samplers[0] ? GL_LINEAR : GL_NEAREST;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    Started started;
    started.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    started.version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    started.minor = minor;
    return started;
}

void stopContext(Loop& loop) {
    glDeleteBuffers(1, &loop.arenaBuffer);
    glDeleteVertexArrays(1, &loop.vertexArray);
    glDeleteFramebuffers(2, loop.scratchFramebuffers);
    glDeleteSamplers(1, &loop.defaultLinearSampler);
    glDeleteSamplers(1, &loop.defaultNearestSampler);
    glFinish();
    eglMakeCurrent(loop.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // The display is shared by every device of the process: never terminated.
    eglDestroyContext(loop.display, loop.context);
    eglReleaseThread();
}

void threadMain(std::shared_ptr<Loop> loop, EGLContext share, int minimumMinor,
                std::promise<Result<Started, std::string>> ready) {
    auto started = startContext(*loop, share, minimumMinor);
    bool ok = started.ok();
    ready.set_value(std::move(started));
    if (!ok) return;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(loop->lock);
            if (loop->tasks.empty()) {
                if (!loop->readbacks.empty()) {
                    lock.unlock();
                    pollReadbacks(*loop, true);
                    continue;
                }
                loop->wake.wait(lock, [&] { return loop->stopping || !loop->tasks.empty(); });
            }
            if (loop->tasks.empty()) break;  // stopping, nothing left
            task = std::move(loop->tasks.front());
            loop->tasks.pop_front();
        }
        task();
        task = nullptr;
        if (!loop->readbacks.empty()) pollReadbacks(*loop, false);
    }
    while (!loop->readbacks.empty()) pollReadbacks(*loop, true);
    stopContext(*loop);
}

}  // namespace

SyncHolder::~SyncHolder() {
    if (sync) glDeleteSync(sync);
}

std::string glErrorText(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: {
        char text[24];
        std::snprintf(text, sizeof text, "GL error 0x%04x", error);
        return text;
    }
    }
}

uint32_t readIntoSurface(Loop& loop, GLuint texture, surface::Surface& surface, uint32_t width, uint32_t height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, loop.scratchFramebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    uint8_t* frame = surface.beginWrite();
    const size_t row = size_t(width) * 4;
    if (loop.bgraReadback) {
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), kBgraExt, GL_UNSIGNED_BYTE, frame);
    } else {
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, frame);
        copyRowsSwappingRedBlue(frame, row, frame, row, row, height);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return surface.endWrite();
}

void pollReadbacks(Loop& loop, bool wait) {
    bool first = true;
    while (!loop.readbacks.empty()) {
        if (!loop.readbacks.front().finish(wait && first)) return;
        loop.readbacks.pop_front();
        first = false;
    }
}

Result<std::shared_ptr<Core>, std::string> Core::create(const std::shared_ptr<Core>& shareWith, int minimumMinor) {
    std::shared_ptr<Core> core(new Core());
    core->loop_ = std::make_shared<Loop>();
    EGLContext share = EGL_NO_CONTEXT;
    if (shareWith) share = shareWith->loop_->context;
    std::promise<Result<Started, std::string>> ready;
    auto future = ready.get_future();
    core->thread_ = std::thread(threadMain, core->loop_, share, minimumMinor, std::move(ready));
    core->loop_->threadId = core->thread_.get_id();
    auto started = future.get();
    if (!started) {
        core->thread_.join();
        core->loop_->threadId = {};
        return Err(started.error());
    }
    core->renderer_ = started->renderer;
    core->version_ = started->version;
    core->minor_ = started->minor;
    core->shareGroup_ = shareWith ? shareWith->shareGroup_ : reinterpret_cast<uintptr_t>(core.get());
    return core;
}

Core::~Core() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(loop_->lock);
        loop_->stopping = true;
    }
    loop_->wake.notify_all();
    if (onThread())
        thread_.detach();  // the thread finishes its queue and stops by itself
    else
        thread_.join();
}

void Core::post(std::function<void()> task) {
    {
        std::lock_guard lock(loop_->lock);
        loop_->tasks.push_back(std::move(task));
    }
    loop_->wake.notify_one();
}

void Core::runSync(const std::function<void()>& task) {
    if (onThread()) {
        task();
        return;
    }
    std::promise<void> done;
    auto future = done.get_future();
    post([&] {
        task();
        done.set_value();
    });
    future.wait();
}

}  // namespace platform::gpu::detail
