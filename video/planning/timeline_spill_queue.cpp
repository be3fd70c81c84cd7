#include "video/planning/timeline_spill_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/services/log.h"

namespace video {
namespace {

std::string uuidText() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> byte(0, 255);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        const unsigned b = byte(device);
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void logStream(const std::string& line) { Log::write(Log::stream, line, Log::Level::warning); }

}  // namespace

TimelineSpillQueue::TimelineSpillQueue(std::string label, std::int64_t segmentByteLimit)
    : label_(std::move(label)), segmentByteLimit_(segmentByteLimit) {}

TimelineSpillQueue::~TimelineSpillQueue() { reset(); }

void TimelineSpillQueue::setDirectoryForTesting(std::string directory) {
    std::lock_guard lock(lock_);
    directory_ = std::move(directory);
}

std::optional<TimelineSpillQueue::Token> TimelineSpillQueue::append(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(lock_);
    if (segments_.empty() || segments_.rbegin()->second.writeOffset >= segmentByteLimit_) {
        std::error_code ec;
        const std::filesystem::path dir =
            directory_.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::path(directory_);
        const std::int64_t id = nextSegmentID_++;
        const auto path = dir / ("fc-shift-" + label_ + "-" + std::to_string(id) + "-" + uuidText() + ".spill");
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            logStream("⏱ [timeline-shift] spill segment create FAILED (" + label_ + ") — falling back to RAM");
            return std::nullopt;
        }
        ::unlink(path.c_str());
        segments_[id] = Segment{fd, 0, 0};
    }
    auto it = std::prev(segments_.end());
    Segment& segment = it->second;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(segment.fd, bytes.data() + done, bytes.size() - done,
                                   segment.writeOffset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            logStream("⏱ [timeline-shift] spill write FAILED (" + label_ + "): " +
                      std::strerror(n < 0 ? errno : ENOSPC));
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    const Token token{it->first, segment.writeOffset, static_cast<std::int64_t>(bytes.size())};
    segment.writeOffset += token.length;
    segment.unconsumed += token.length;
    spilledBytes_ += token.length;
    return token;
}

std::optional<std::vector<std::uint8_t>> TimelineSpillQueue::read(const Token& token) {
    std::lock_guard lock(lock_);
    auto it = segments_.find(token.segmentID);
    if (it == segments_.end() || token.length < 0 || token.offset < 0 ||
        token.offset + token.length > it->second.writeOffset)
        return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(token.length));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(it->second.fd, out.data() + done, out.size() - done,
                                  token.offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            logStream("⏱ [timeline-shift] spill read FAILED (" + label_ + "): " + std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0) {
            logStream("⏱ [timeline-shift] spill short read (" + label_ + ")");
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    lower(it, token.length);
    return out;
}

void TimelineSpillQueue::releaseUnits(std::int64_t segmentID, std::int64_t, std::int64_t length) {
    std::lock_guard lock(lock_);
    auto it = segments_.find(segmentID);
    if (it != segments_.end()) lower(it, length);
}

void TimelineSpillQueue::lower(std::map<std::int64_t, Segment>::iterator it, std::int64_t length) {
    const std::int64_t taken = std::min(length, it->second.unconsumed);
    it->second.unconsumed -= taken;
    spilledBytes_ -= taken;
    const bool newest = std::next(it) == segments_.end();
    if (it->second.unconsumed <= 0 && !newest) {
        ::close(it->second.fd);
        segments_.erase(it);
    }
}

void TimelineSpillQueue::reset() {
    std::lock_guard lock(lock_);
    for (auto& [id, segment] : segments_) ::close(segment.fd);
    segments_.clear();
    spilledBytes_ = 0;
}

std::int64_t TimelineSpillQueue::spilledBytes() const {
    std::lock_guard lock(lock_);
    return spilledBytes_;
}

std::size_t TimelineSpillQueue::segmentCount() const {
    std::lock_guard lock(lock_);
    return segments_.size();
}

}  // namespace video
