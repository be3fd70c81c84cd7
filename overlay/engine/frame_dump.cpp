#include "overlay/engine/frame_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/image/png_encode.h"
#include "platform/paths/paths.h"

namespace overlay::engine {

namespace {

// The folder exists (made 0700 when missing), is a real directory and ours.
platform::Result<void, std::string> ensureSafeFolder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return platform::Err("cannot make " + folder.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return platform::Err("cannot stat " + folder.string());
    if (!S_ISDIR(st.st_mode)) return platform::Err(folder.string() + " is not a directory");
    if (st.st_uid != geteuid()) return platform::Err(folder.string() + " belongs to another user");
    if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return platform::Err("cannot restrict " + folder.string());
    return {};
}

}  // namespace

FrameDumpPaths FrameDumpPaths::standard() {
    std::filesystem::path folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = std::filesystem::path(runtime) / "feltcast";
    else
        folder = platform::paths::temporary() / ("feltcast-" + std::to_string(geteuid()));
    return {folder, folder / "zivud-overlay-dump-trigger", folder / "zivud-overlay-frame.png"};
}

platform::Result<void, std::string> prepareFrameDumpFolder(const FrameDumpPaths& paths) {
    return ensureSafeFolder(paths.folder);
}

DumpTrigger checkDumpTrigger(const FrameDumpPaths& paths) {
    struct stat st {};
    if (lstat(paths.trigger.c_str(), &st) != 0) return DumpTrigger::absent;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return DumpTrigger::refused;
    return DumpTrigger::present;
}

platform::Result<void, std::string> writeFrameDump(const FrameDumpPaths& paths,
                                                   const platform::surface::Surface& surface) {
    if (surface.pixelFormat() != platform::surface::PixelFormat::bgra) return platform::Err(std::string("not BGRA"));
    if (auto folder = ensureSafeFolder(paths.folder); !folder) return folder;
    std::vector<std::uint8_t> pixels(surface.frameBytes());
    surface.copyFrame(pixels.data());
    auto png = platform::image::encodePng(pixels.data(), int(surface.width()), int(surface.height()),
                                          surface.plane(0).bytesPerRow);
    if (!png) return platform::Err(png.error());

    std::string temporary = (paths.folder / "zivud-overlay-frame.XXXXXX").string();
    int fd = mkostemp(temporary.data(), O_CLOEXEC);  // O_EXCL: never an existing file or link
    if (fd < 0) return platform::Err(std::string("cannot create a temporary file: ") + std::strerror(errno));
    fchmod(fd, 0600);
    size_t written = 0;
    while (written < png->size()) {
        ssize_t n = ::write(fd, png->data() + written, png->size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    const bool ok = written == png->size() && fsync(fd) == 0;
    close(fd);
    // rename replaces a link at the final name instead of following it.
    if (!ok || rename(temporary.c_str(), paths.frame.c_str()) != 0) {
        unlink(temporary.c_str());
        return platform::Err(std::string("cannot write ") + paths.frame.string());
    }
    return {};
}

}  // namespace overlay::engine
