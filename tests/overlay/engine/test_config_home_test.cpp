// Every test of this binary keeps the process-wide user defaults in a
// temporary folder of its own, never in the developer's configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const bool configHomeSet = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("fc-overlay-tests-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return true;
}();

}  // namespace

TEST(OverlayTestEnvironment, DefaultsLiveInATemporaryFolder) {
    ASSERT_TRUE(configHomeSet);
    EXPECT_NE(std::string(std::getenv("XDG_CONFIG_HOME")).find("fc-overlay-tests-config-"), std::string::npos);
}
