#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/platform/temp_dir.h"

namespace paths = platform::paths;
namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR",
                          "XDG_RUNTIME_DIR", "TMPDIR", "FC_RESOURCES_DIR"})
            unsetenv(name);
        setenv("HOME", home.path().c_str(), 1);
    }
    TempDir home;
};

TEST_F(PathsTest, StandardFoldersFallBackUnderHomeAndHonourAbsoluteXdgVariables) {
    EXPECT_EQ(paths::applicationSupport(), home / ".local/share");
    EXPECT_EQ(paths::logs(), home / ".local/state");
    EXPECT_EQ(paths::preferences(), home / ".config");
    EXPECT_EQ(paths::caches(), home / ".cache");
    EXPECT_EQ(paths::desktop(), home / "Desktop");
    EXPECT_EQ(paths::temporary(), fs::path("/tmp"));

    setenv("XDG_STATE_HOME", "/srv/state", 1);
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(paths::logs(), fs::path("/srv/state"));
    EXPECT_EQ(paths::applicationSupport(), home / ".local/share");
}

TEST_F(PathsTest, DesktopComesFromUserDirsWhenSet) {
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    EXPECT_EQ(paths::desktop(), home / "Schreibtisch");
    setenv("XDG_DESKTOP_DIR", "/data/desk", 1);
    EXPECT_EQ(paths::desktop(), fs::path("/data/desk"));
}

TEST_F(PathsTest, PlatformFolderNamesResolveToTheirLinuxHomes) {
    const std::pair<const char*, fs::path> cases[] = {
        {"Library/Logs/Feltcast", home / ".local/state/Feltcast"},
        {"Library/Application Support/Feltcast/accounts", home / ".local/share/Feltcast/accounts"},
        {"Library/Preferences", home / ".config"},
        {"Desktop/Feltcast Recordings/Logs", home / "Desktop/Feltcast Recordings/Logs"},
        {"/Library/Caches/x", home / ".cache/x"},
        {"Library/LogsExtra/y", home / "Library/LogsExtra/y"},  // only whole folder names match
        {"Documents/z", home / "Documents/z"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(paths::resolveHomeRelative(input), expected) << input;
}

TEST_F(PathsTest, ResourcesCanBeOverriddenAndOtherwiseExist) {
    EXPECT_FALSE(paths::resources().empty());
    setenv("FC_RESOURCES_DIR", "/opt/fc/res", 1);
    EXPECT_EQ(paths::resources(), fs::path("/opt/fc/res"));
    EXPECT_EQ(paths::executable().filename(), "fc_platform_tests");
}
