// The upload backlog decision and the timeline spill files.
#include <gtest/gtest.h>

#include <filesystem>

#include "video/planning/stream_upload_backlog.h"
#include "video/planning/timeline_shift.h"
#include "video/planning/timeline_spill_queue.h"

namespace video {
namespace {

TEST(StreamUploadBacklog, DropsUntilDrainedAndAKeyframeComes) {
    StreamUploadBacklog b;
    const std::int64_t ceiling = 8'000'000;  // limit 4 MB
    EXPECT_EQ(StreamUploadBacklog::limitBytes(ceiling), 4'000'000);
    EXPECT_EQ(StreamUploadBacklog::limitBytes(100), 1'000'000);
    b.pendingBytes = 3'900'000;
    EXPECT_TRUE(b.decideVideo(50'000, false, ceiling).send);
    auto d = b.decideVideo(200'000, false, ceiling);
    EXPECT_FALSE(d.send);
    EXPECT_TRUE(b.dropping);
    EXPECT_EQ(b.episodes, 1);
    // Still above half: a keyframe is dropped too, without a request.
    d = b.decideVideo(10, true, ceiling);
    EXPECT_FALSE(d.send);
    EXPECT_FALSE(d.requestKeyframe);
    b.pendingBytes = 1'000'000;
    d = b.decideVideo(10, false, ceiling);
    EXPECT_FALSE(d.send);
    EXPECT_TRUE(d.requestKeyframe) << "first unit after draining asks for a keyframe";
    d = b.decideVideo(10, false, ceiling);
    EXPECT_FALSE(d.requestKeyframe) << "once per episode";
    EXPECT_TRUE(b.decideVideo(10, true, ceiling).send);
    EXPECT_FALSE(b.dropping);
    EXPECT_EQ(b.droppedUnits, 4);
}

TEST(TimelineSpillQueue, BytesRoundTripThroughUnlinkedSegments) {
    const auto dir = std::filesystem::temp_directory_path() / ("fc-spill-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TimelineSpillQueue queue("video", 100);
    queue.setDirectoryForTesting(dir.string());
    std::vector<TimelineSpillQueue::Token> tokens;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::uint8_t> bytes(60, static_cast<std::uint8_t>(i));
        auto token = queue.append(bytes);
        ASSERT_TRUE(token);
        tokens.push_back(*token);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "segment files are unlinked at once";
    EXPECT_EQ(queue.spilledBytes(), 300);
    EXPECT_EQ(queue.segmentCount(), 3u);  // 120, 120, 60 bytes
    auto first = queue.read(tokens[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, std::vector<std::uint8_t>(60, 0));
    queue.release(tokens[1]);
    EXPECT_EQ(queue.segmentCount(), 2u) << "a drained segment that is not the newest is closed";
    EXPECT_FALSE(queue.read({99, 0, 10})) << "unknown segment";
    EXPECT_FALSE(queue.read({tokens[4].segmentID, 0, 1000})) << "beyond what was written";
    queue.reset();
    EXPECT_EQ(queue.spilledBytes(), 0);
    std::filesystem::remove_all(dir);
}

TEST(TimelineShift, ClampsToItsRange) {
    setTimelineShiftSeconds(4000);
    EXPECT_EQ(timelineShiftSeconds(), 1800);
    setTimelineShiftSeconds(-3);
    EXPECT_EQ(timelineShiftSeconds(), 0);
}

}  // namespace
}  // namespace video
