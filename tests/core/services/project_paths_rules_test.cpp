#include <gtest/gtest.h>

#include "core/services/project_paths.h"

#include <unistd.h>

#include <fstream>

namespace core::ProjectPaths::rules {
namespace {
namespace fs = std::filesystem;

TEST(ProjectPathsRules, AncestryWalkChecksEightFolders) {
    char pattern[] = "/tmp/fc-paths-XXXXXX";
    fs::path top = ::mkdtemp(pattern);
    fs::path deep = top / "1/2/3/4/5/6/7/8";
    fs::create_directories(deep);
    std::ofstream(top / "1" / "app.py") << "";  // the seventh parent of deep
    EXPECT_EQ(ancestryRoot(deep), top / "1");
    fs::remove(top / "1" / "app.py");
    std::ofstream(top / "app.py") << "";  // the eighth parent: out of reach
    EXPECT_FALSE(ancestryRoot(deep));
    fs::remove_all(top);
}

TEST(ProjectPathsRules, SwitchesReadOnlyOneAsTrue) {
    EXPECT_TRUE(switchValue("1", false));
    for (const char* value : {"0", "true", ""}) EXPECT_FALSE(switchValue(value, true)) << value;
    EXPECT_TRUE(switchValue(nullptr, std::nullopt));
    EXPECT_FALSE(switchValue(nullptr, false));
    EXPECT_TRUE(forceStartupSignIn("1", false));
    EXPECT_TRUE(forceStartupSignIn("0", true)) << "a value other than 1 leaves it to the defaults";
    EXPECT_FALSE(forceStartupSignIn(nullptr, std::nullopt));
}

TEST(ProjectPathsRules, OnlySafeSubjectsNameAccountFolders) {
    for (const char* good : {"1075533", "a.b_c-D", "x"}) EXPECT_TRUE(isSafeAccountFolderName(good)) << good;
    for (const char* bad : {"", ".", "..", "../evil", "a/b", "a b", "é"}) EXPECT_FALSE(isSafeAccountFolderName(bad)) << bad;
    EXPECT_FALSE(isSafeAccountFolderName(std::string(256, 'a')));
    EXPECT_EQ(accountFolder("/S/accounts", std::string("../../etc")), fs::path("/S/accounts/_local"));
    EXPECT_EQ(accountFolder("/S/accounts", std::nullopt), fs::path("/S/accounts/_local"));
    EXPECT_EQ(accountFolder("/S/accounts", std::string("sub1")), fs::path("/S/accounts/sub1"));
}

TEST(ProjectPathsRules, RecordingsFolderAndToolSearch) {
    char pattern[] = "/tmp/fc-rec-XXXXXX";
    fs::path top = ::mkdtemp(pattern);
    fs::create_directories(top / "Feltcast Recordings");
    EXPECT_EQ(recordingsDirectory(std::nullopt, (top / "Feltcast Recordings").string(), "/D"), top / "Feltcast Recordings");
    EXPECT_EQ(recordingsDirectory(std::nullopt, top.string(), "/D"), top / "Feltcast Recordings");
    EXPECT_EQ(recordingsDirectory(std::nullopt, (top / "gone").string(), "/D"), fs::path("/D"));
    EXPECT_EQ(recordingsDirectory(fs::path("/sim"), std::nullopt, "/D"), fs::path("/sim/Recordings"));
    fs::remove_all(top);

    std::vector<std::string> asked;
    auto record = [&](const fs::path& p) {
        asked.push_back(p.string());
        return false;
    };
    EXPECT_FALSE(findTool("ffmpeg", "ffmpeg/ffmpeg", "/R", "::/a::/b:", record));
    EXPECT_EQ(asked, (std::vector<std::string>{"/R/ffmpeg/ffmpeg", "/opt/homebrew/bin/ffmpeg", "/usr/local/bin/ffmpeg",
                                               "/a/ffmpeg", "/b/ffmpeg"}));
}

}  // namespace
}  // namespace core::ProjectPaths::rules
