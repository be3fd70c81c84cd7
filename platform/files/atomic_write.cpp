#include "platform/files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform::files {
namespace {

std::string describe(const char* what, const std::filesystem::path& path, int error) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

Result<void, std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::random_device random;
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / ("." + file.filename().string() + ".tmp-" + std::to_string(random()));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return Err(describe("cannot create", temporary, errno));
    }
    if (fd < 0) return Err(describe("cannot create", temporary, EEXIST));
    FileDescriptor handle(fd);
    // The creation mode is filtered by the umask; the file must end up exactly so.
    if (::fchmod(handle.get(), mode) != 0 || !writeAll(handle.get(), bytes) || ::fsync(handle.get()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Err(describe("cannot write", temporary, error));
    }
    if (::close(handle.release()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Err(describe("cannot write", temporary, error));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Err(describe("cannot replace", file, error));
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

Result<std::string, std::string> readFile(const std::filesystem::path& file, std::size_t maxBytes) {
    FileDescriptor handle(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (handle.get() < 0) return Err(describe("cannot open", file, errno));
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0) return Err(describe("cannot read", file, errno));
    if (!S_ISREG(info.st_mode)) return Err(file.string() + " is not a regular file");
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
        return Err(file.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
    std::string contents;
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t got = ::read(handle.get(), contents.data() + done, contents.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Err(describe("cannot read", file, errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    contents.resize(done);
    return contents;
}

}  // namespace platform::files
