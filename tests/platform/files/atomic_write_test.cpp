#include "platform/files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;
using platform::files::readFile;
using platform::files::writeAtomically;

TEST(AtomicWrite, ReplacesContentsWithTheRequestedModeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto file = dir / "binding.json";
    ASSERT_TRUE(writeAtomically(file, "first").ok());
    ASSERT_TRUE(writeAtomically(file, "second", 0600).ok());
    EXPECT_EQ(readFile(file, 100).value(), "second");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, FailsWithAReasonWhenTheFolderIsMissing) {
    TempDir dir;
    auto result = writeAtomically(dir / "missing/file", "x");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("cannot create"), std::string::npos);
}

TEST(ReadFile, RefusesLinksFoldersAndOversizeFiles) {
    TempDir dir;
    ASSERT_TRUE(writeAtomically(dir / "real", "12345").ok());
    fs::create_symlink(dir / "real", dir / "link");
    EXPECT_FALSE(readFile(dir / "link", 100).ok());
    EXPECT_FALSE(readFile(dir.path(), 100).ok());
    EXPECT_FALSE(readFile(dir / "real", 4).ok());
    EXPECT_EQ(readFile(dir / "real", 5).value(), "12345");
}
