#include "platform/gpu/device.h"

#include <regex>
#include <sstream>

#include "platform/gpu/detail/gl_core.h"
#include "platform/gpu/detail/gl_formats.h"
#include "platform/gpu/detail/shader_source.h"
#include "platform/surface/surface.h"

namespace platform::gpu {

using detail::Core;

namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

GLenum glStage(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::vertex: return GL_VERTEX_SHADER;
    case ShaderStage::fragment: return GL_FRAGMENT_SHADER;
    case ShaderStage::compute: return GL_COMPUTE_SHADER;
    }
    return 0;
}

// Compiles one stage on the GL thread; 0 and the log on failure.
GLuint compileStage(const std::string& library, ShaderStage stage, const std::string& entry, int minor,
                    std::string& error) {
    std::string text = detail::stageSource(library, stage, entry, minor);
    GLuint shader = glCreateShader(glStage(stage));
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = shaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(std::initializer_list<GLuint> shaders, std::string& error) {
    GLuint program = glCreateProgram();
    for (GLuint shader : shaders) glAttachShader(program, shader);
    glLinkProgram(program);
    for (GLuint shader : shaders) glDetachShader(program, shader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = programLog(program);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}


bool validSize(uint32_t width, uint32_t height) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return width > 0 && height > 0 && width <= uint32_t(limit) && height <= uint32_t(limit);
}

}  // namespace

// ---- Device ----

Result<std::shared_ptr<Device>, std::string> Device::create(const Options& options) {
    auto core = Core::create(options.shareWith ? options.shareWith->core_ : nullptr, options.minimumMinorVersion);
    if (!core) return Err(core.error());
    return std::shared_ptr<Device>(new Device(std::move(core).value()));
}

Device::~Device() = default;

const std::string& Device::name() const { return core_->rendererName(); }

bool Device::isSoftwareRasterizer() const {
    const std::string& renderer = name();
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}
const std::string& Device::versionText() const { return core_->versionText(); }

std::shared_ptr<CommandQueue> Device::makeCommandQueue() {
    return std::shared_ptr<CommandQueue>(new CommandQueue(core_));
}

// ---- Libraries and pipelines ----

std::map<std::string, ShaderStage> Library::findEntries(const std::string& source) {
    // Line by line: the stage section we are in, then `void name()` lines.
    static const std::regex entry(R"(^\s*void\s+([A-Za-z_][A-Za-z0-9_]*)\s*\(\s*(void)?\s*\))");
    static const std::regex stageIf(R"(^\s*#\s*(ifdef\s+|if\s+defined\s*\(?\s*)(FC_VERTEX|FC_FRAGMENT|FC_COMPUTE)\b)");
    static const std::regex anyIf(R"(^\s*#\s*if)");
    static const std::regex endIf(R"(^\s*#\s*endif)");
    static const std::regex elseLine(R"(^\s*#\s*(else|elif))");
    std::map<std::string, ShaderStage> found;
    std::vector<int> sections;  // -1: not a stage section
    std::istringstream lines(source);
    std::string line;
    bool inComment = false;
    while (std::getline(lines, line)) {
        if (inComment) {
            auto end = line.find("*/");
            if (end == std::string::npos) continue;
            line = line.substr(end + 2);
            inComment = false;
        }
        auto open = line.find("/*");
        if (open != std::string::npos && line.find("*/", open) == std::string::npos) {
            line = line.substr(0, open);
            inComment = true;
        }
        std::smatch match;
        if (std::regex_search(line, match, stageIf)) {
            const std::string which = match[2];
            sections.push_back(which == "FC_VERTEX" ? 0 : which == "FC_FRAGMENT" ? 1 : 2);
        } else if (std::regex_search(line, anyIf)) {
            sections.push_back(-1);
        } else if (std::regex_search(line, endIf)) {
            if (!sections.empty()) sections.pop_back();
        } else if (std::regex_search(line, elseLine)) {
            if (!sections.empty()) sections.back() = -1;
        } else if (std::regex_search(line, match, entry)) {
            int stage = -1;
            for (int section : sections)
                if (section >= 0) stage = section;
            if (stage >= 0) found.emplace(match[1], ShaderStage(stage));
        }
    }
    return found;
}

Library::~Library() {
    if (compiled_.empty()) return;
    std::vector<GLuint> shaders;
    for (auto& [name, shader] : compiled_) shaders.push_back(shader);
    core_->post([shaders] {
        for (GLuint shader : shaders) glDeleteShader(shader);
    });
}

std::optional<Function> Library::makeFunction(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    return Function{shared_from_this(), name, it->second};
}

std::vector<std::string> Library::functionNames() const {
    std::vector<std::string> names;
    for (auto& [name, stage] : entries_) names.push_back(name);
    return names;
}

Result<std::shared_ptr<Library>, std::string> Device::makeLibrary(const std::string& source) {
    std::shared_ptr<Library> library(new Library(core_, source));
    library->entries_ = Library::findEntries(source);
    bool stages[3] = {false, false, false};
    for (auto& [name, stage] : library->entries_) stages[int(stage)] = true;
    std::string error;
    core_->runSync([&] {
        for (int stage = 0; stage < 3 && error.empty(); ++stage) {
            if (!stages[stage]) continue;
            std::string log;
            GLuint shader = compileStage(source, ShaderStage(stage), {}, core_->minorVersion(), log);
            if (!shader) {
                error = std::string(detail::stageName(ShaderStage(stage))) + " stage does not compile: " + log;
                break;
            }
            glDeleteShader(shader);
        }
    });
    if (!error.empty()) return Err(error);
    return library;
}

namespace {

// The compiled entry, made once per library (GL thread).
GLuint entryShader(Library& library, std::map<std::string, uint32_t>& compiled, const Function& function, int minor,
                   std::string& error) {
    auto it = compiled.find(function.name);
    if (it != compiled.end()) return it->second;
    std::string log;
    GLuint shader = compileStage(library.source(), function.stage, function.name, minor, log);
    if (!shader) {
        error = std::string(detail::stageName(function.stage)) + " function " + function.name +
                " does not compile: " + log;
        return 0;
    }
    compiled.emplace(function.name, shader);
    return shader;
}

}  // namespace

struct PipelineBuilder {
    static GLuint shader(const Function& function, int minor, std::string& error) {
        auto& library = const_cast<Library&>(*function.library);
        return entryShader(library, library.compiled_, function, minor, error);
    }
};

Result<std::shared_ptr<RenderPipelineState>, std::string> Device::makeRenderPipelineState(
    const RenderPipelineDescriptor& descriptor) {
    const std::string name = descriptor.label.empty() ? std::string("pipeline") : descriptor.label;
    if (!descriptor.vertexFunction || descriptor.vertexFunction->stage != ShaderStage::vertex)
        return Err(name + ": no vertex function");
    if (!descriptor.fragmentFunction || descriptor.fragmentFunction->stage != ShaderStage::fragment)
        return Err(name + ": no fragment function");
    if (descriptor.vertexFunction->library != descriptor.fragmentFunction->library)
        return Err(name + ": vertex and fragment functions come from different libraries");
    std::shared_ptr<RenderPipelineState> pipeline(new RenderPipelineState(core_, descriptor));
    std::string error;
    core_->runSync([&] {
        GLuint vertex = PipelineBuilder::shader(*descriptor.vertexFunction, core_->minorVersion(), error);
        if (!vertex) return;
        GLuint fragment = PipelineBuilder::shader(*descriptor.fragmentFunction, core_->minorVersion(), error);
        if (!fragment) return;
        std::string log;
        pipeline->program_ = linkProgram({vertex, fragment}, log);
        if (!pipeline->program_) error = "functions " + descriptor.vertexFunction->name + " and " +
                                         descriptor.fragmentFunction->name + " do not link: " + log;
    });
    if (!error.empty()) return Err(name + ": " + error);
    return pipeline;
}

RenderPipelineState::~RenderPipelineState() {
    if (program_) core_->post([program = program_] { glDeleteProgram(program); });
}

Result<std::shared_ptr<ComputePipelineState>, std::string> Device::makeComputePipelineState(const Function& function) {
    if (function.stage != ShaderStage::compute || !function.library)
        return Err(function.name + " is not a compute function");
    std::shared_ptr<ComputePipelineState> pipeline(new ComputePipelineState(core_, function.name));
    std::string error;
    core_->runSync([&] {
        GLuint shader = PipelineBuilder::shader(function, core_->minorVersion(), error);
        if (!shader) return;
        std::string log;
        pipeline->program_ = linkProgram({shader}, log);
        if (!pipeline->program_) {
            error = "compute function " + function.name + " does not link: " + log;
            return;
        }
        GLint size[3] = {1, 1, 1};
        glGetProgramiv(pipeline->program_, GL_COMPUTE_WORK_GROUP_SIZE, size);
        for (int i = 0; i < 3; ++i) pipeline->localSize_[i] = uint32_t(size[i] > 0 ? size[i] : 1);
    });
    if (!error.empty()) return Err(error);
    return pipeline;
}

ComputePipelineState::~ComputePipelineState() {
    if (program_) core_->post([program = program_] { glDeleteProgram(program); });
}

// ---- Textures ----

Result<std::shared_ptr<Texture>, std::string> Device::makeTexture(const TextureDescriptor& descriptor) {
    auto format = detail::glFormat(descriptor.pixelFormat);
    if (!format.internalFormat) return Err(descriptor.label + ": unsupported pixel format");
    if (descriptor.mipmapLevelCount < 1 ||
        descriptor.mipmapLevelCount > fullMipLevelCount(descriptor.width, descriptor.height))
        return Err(descriptor.label + ": bad mipmap level count");
    std::shared_ptr<Texture> texture(new Texture(core_, descriptor));
    std::string error;
    core_->runSync([&] {
        if (!validSize(descriptor.width, descriptor.height)) {
            error = descriptor.label + ": size " + std::to_string(descriptor.width) + "x" +
                    std::to_string(descriptor.height) + " out of range";
            return;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
        glGenTextures(1, &texture->name_);
        glBindTexture(GL_TEXTURE_2D, texture->name_);
        glTexStorage2D(GL_TEXTURE_2D, GLsizei(descriptor.mipmapLevelCount), format.internalFormat,
                       GLsizei(descriptor.width), GLsizei(descriptor.height));
        // A texture is complete only up to its last level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(descriptor.mipmapLevelCount - 1));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLenum status = glGetError();
        if (status != GL_NO_ERROR) error = descriptor.label + ": texture storage failed (" + detail::glErrorText(status) + ")";
    });
    if (!error.empty()) return Err(error);
    return texture;
}

Result<std::shared_ptr<Texture>, std::string> Device::makeTexture(const TextureDescriptor& descriptor,
                                                                  const std::shared_ptr<surface::Surface>& surface,
                                                                  size_t plane) {
    if (!surface) return Err(descriptor.label + ": no surface");
    if (plane >= surface->planeCount()) return Err(descriptor.label + ": the surface has no plane " + std::to_string(plane));
    const auto& layout = surface->plane(plane);
    PixelFormat expected = PixelFormat::invalid;
    if (surface->pixelFormat() == surface::PixelFormat::bgra) expected = PixelFormat::bgra8Unorm;
    if (surface->pixelFormat() == surface::PixelFormat::nv12)
        expected = plane == 0 ? PixelFormat::r8Unorm : PixelFormat::rg8Unorm;
    if (descriptor.pixelFormat != expected) return Err(descriptor.label + ": pixel format does not match the surface");
    if (descriptor.width != layout.width || descriptor.height != layout.height)
        return Err(descriptor.label + ": size does not match the surface plane");
    if (descriptor.mipmapLevelCount != 1) return Err(descriptor.label + ": a surface texture has one level");
    auto texture = makeTexture(descriptor);
    if (!texture) return texture;
    (*texture)->surface_ = surface;
    (*texture)->plane_ = plane;
    return texture;
}

Result<std::shared_ptr<Texture>, std::string> Device::makeSharedTexture(const std::shared_ptr<Texture>& producer) {
    if (!producer) return Err(std::string("no texture to share"));
    if (producer->core_->shareGroup() != core_->shareGroup())
        return Err(producer->label() + ": the texture's device is not in this device's share group");
    std::shared_ptr<Texture> view(new Texture(core_, producer->descriptor_));
    view->name_ = producer->name_;
    view->ownsName_ = false;
    view->sharedFrom_ = producer;
    {
        std::lock_guard lock(producer->shareLock_);
        producer->sharedOut_ = true;
    }
    // Make sure the producer's commands that made the texture have reached
    // the GPU before this context first looks at it.
    producer->core_->runSync([] { glFlush(); });
    return view;
}

Texture::~Texture() {
    GLuint name = ownsName_ ? name_ : 0;
    GLuint framebuffer = framebuffer_;
    GLuint packBuffers[2] = {packBuffers_[0], packBuffers_[1]};
    auto sync = std::move(lastWriteSync_);
    // A drawn frame that no reader asked for yet still reaches the surface,
    // before the texture is gone (not later, on a thread nobody waits for).
    if (surface_ && gpuNewer_.load()) core_->runSync([this] { publishPendingFrame(); });
    core_->post([name, framebuffer, packBuffers, sync] {
        if (name) glDeleteTextures(1, &name);
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        glDeleteBuffers(2, packBuffers);
    });
}

void Texture::replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow) {
    if (level >= descriptor_.mipmapLevelCount || !bytes) return;
    uint32_t levelWidth = std::max(1u, descriptor_.width >> level);
    uint32_t levelHeight = std::max(1u, descriptor_.height >> level);
    if (region.origin.x + uint64_t(region.size.width) > levelWidth ||
        region.origin.y + uint64_t(region.size.height) > levelHeight || region.size.width == 0 ||
        region.size.height == 0)
        return;
    auto format = detail::glFormat(descriptor_.pixelFormat);
    size_t rowBytes = size_t(region.size.width) * bytesPerPixel(descriptor_.pixelFormat);
    // GL's copy, in GL byte order, so the caller's memory is free at return.
    auto pixels = std::make_shared<std::vector<uint8_t>>(rowBytes * region.size.height);
    if (format.swapRedBlue)
        detail::copyRowsSwappingRedBlue(static_cast<const uint8_t*>(bytes), bytesPerRow, pixels->data(), rowBytes,
                                        rowBytes, region.size.height);
    else
        detail::copyRows(static_cast<const uint8_t*>(bytes), bytesPerRow, pixels->data(), rowBytes, rowBytes,
                         region.size.height);
    std::shared_ptr<std::vector<uint8_t>> original;
    if (surface_) {
        original = std::make_shared<std::vector<uint8_t>>(rowBytes * region.size.height);
        detail::copyRows(static_cast<const uint8_t*>(bytes), bytesPerRow, original->data(), rowBytes, rowBytes,
                         region.size.height);
    }
    core_->post([this, keep = shared_from_this(), region, level, pixels, original, format, rowBytes] {
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), GLint(region.origin.x), GLint(region.origin.y),
                        GLsizei(region.size.width), GLsizei(region.size.height), format.format, format.type,
                        pixels->data());
        if (surface_) {
            publishPendingFrame();  // the frame kept around the region is the newest
            const auto& plane = surface_->plane(plane_);
            uint8_t* frame = surface_->beginWrite(true);
            uint8_t* at = frame + plane.offset + size_t(region.origin.y) * plane.bytesPerRow +
                          size_t(region.origin.x) * plane.bytesPerElement;
            detail::copyRows(original->data(), rowBytes, at, plane.bytesPerRow, rowBytes, region.size.height);
            knownSeed_ = surface_->endWrite();
        }
    });
}

}  // namespace platform::gpu
