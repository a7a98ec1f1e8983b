#pragma once
// The public JSON test suite, read from the team's shared folder (CMake cache variable
// CORVANTA_SHARED_DIR, or the environment variable of that name at run time). A developer's
// own clone may lack the folder: its tests then skip and say so. In CI (CI set) or when the
// folder was named on purpose, a missing folder fails, so the suite is never skipped unseen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace corvanta {

inline const char* SharedDirFromEnvironment() {
    const char* dir = std::getenv("CORVANTA_SHARED_DIR");
    return dir && *dir ? dir : nullptr;
}

inline std::filesystem::path JsonTestSuiteFolder() {
    const char* dir = SharedDirFromEnvironment();
    return std::filesystem::path(dir ? dir : CORVANTA_SHARED_DIR) / "testdata/json-test-suite/test_parsing";
}

inline bool JsonTestSuiteRequired() {
    const char* ci = std::getenv("CI");
    return CORVANTA_SHARED_DIR_GIVEN || SharedDirFromEnvironment() || (ci && *ci);
}

}  // namespace corvanta

// Skips (or, where the suite is required, fails) the current test when `folder` is missing.
#define CORVANTA_NEED_JSON_TEST_SUITE(folder)                                                                  \
    do {                                                                                                       \
        if (!std::filesystem::is_directory(folder)) {                                                          \
            if (::corvanta::JsonTestSuiteRequired()) FAIL() << "the JSON test suite is missing: " << (folder); \
            GTEST_SKIP() << "the JSON test suite is missing (" << (folder)                                     \
                         << "); set CORVANTA_SHARED_DIR to the shared folder to run this test";                \
        }                                                                                                      \
    } while (false)
