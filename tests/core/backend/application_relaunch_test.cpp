// The application's relaunch: our own program started directly (no shell),
// detached, after this process has ended; then a quit.
#include <gtest/gtest.h>

#include "core/backend/application_relaunch.h"

#include <unistd.h>

namespace core::backend {
namespace {
using namespace std::chrono_literals;

TEST(ApplicationRelaunch, StartsOurOwnProgramWithThisRunsArgumentsOnceThisRunHasEnded) {
    const auto settings = RelaunchSettings::standard();
    EXPECT_EQ(settings.executable, std::filesystem::read_symlink("/proc/self/exe"));
    const auto options = relaunchSpawnOptions(settings);
    EXPECT_EQ(options.executable, settings.executable);
    EXPECT_EQ(options.arguments, settings.arguments);
    EXPECT_FALSE(options.arguments.empty()) << "the test runner passes this binary its --gtest arguments";
    EXPECT_TRUE(options.detached);
    EXPECT_EQ(options.startAfterExitOf, ::getpid());
    EXPECT_EQ(options.startDelay, 1s);
    EXPECT_FALSE(options.environment.empty());
}

TEST(ApplicationRelaunch, TheApplicationQuitsEvenWhenTheNewCopyCannotStart) {
    RelaunchSettings settings;
    settings.executable = "/nonexistent/feltcast";
    int quits = 0;
    settings.terminate = [&] { quits++; };
    relaunchApplication(settings);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace core::backend
