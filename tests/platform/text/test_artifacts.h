#pragma once
// Where tests leave pictures for a person to look at: $FC_TEST_ARTIFACTS_DIR,
// else test-artifacts in the build tree that holds the test binary.
#include <cstdlib>
#include <filesystem>

#include "platform/paths/paths.h"

inline std::filesystem::path testArtifactsDir() {
    std::filesystem::path dir;
    if (const char* env = std::getenv("FC_TEST_ARTIFACTS_DIR"); env && *env) {
        dir = env;
    } else {
        dir = std::filesystem::temp_directory_path() / "feltcast-test-artifacts";
        for (auto at = platform::paths::executable().parent_path(); !at.empty() && at != at.root_path();
             at = at.parent_path())
            if (std::filesystem::exists(at / "CMakeCache.txt")) {
                dir = at / "test-artifacts";
                break;
            }
    }
    std::filesystem::create_directories(dir);
    return dir;
}
