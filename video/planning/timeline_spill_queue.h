#pragma once
// Held program bytes spilled to disk while a timeline shift holds minutes of
// video: unlinked segment files in the temporary directory (their space is
// freed when the last handle closes), appended to in order and read back by
// token.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace video {

class TimelineSpillQueue {
public:
    struct Token {
        std::int64_t segmentID = 0;
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };

    TimelineSpillQueue(std::string label, std::int64_t segmentByteLimit);
    ~TimelineSpillQueue();
    TimelineSpillQueue(const TimelineSpillQueue&) = delete;
    TimelineSpillQueue& operator=(const TimelineSpillQueue&) = delete;

    std::optional<Token> append(std::span<const std::uint8_t> bytes);
    // The bytes of a token (released on a complete read); none on failure.
    std::optional<std::vector<std::uint8_t>> read(const Token& token);
    void releaseUnits(std::int64_t segmentID, std::int64_t offset, std::int64_t length);
    void release(const Token& token) { releaseUnits(token.segmentID, token.offset, token.length); }
    void reset();

    std::int64_t spilledBytes() const;
    std::size_t segmentCount() const;
    const std::string& label() const { return label_; }

    // Where segments are made; the system temporary directory by default.
    void setDirectoryForTesting(std::string directory);

private:
    struct Segment {
        int fd = -1;
        std::int64_t writeOffset = 0;
        std::int64_t unconsumed = 0;
    };
    void lower(std::map<std::int64_t, Segment>::iterator it, std::int64_t length);  // lock_ held

    const std::string label_;
    const std::int64_t segmentByteLimit_;
    mutable std::mutex lock_;  // guards every field below
    std::map<std::int64_t, Segment> segments_;
    std::int64_t nextSegmentID_ = 0;
    std::int64_t spilledBytes_ = 0;
    std::string directory_;
};

}  // namespace video
