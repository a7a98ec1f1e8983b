#pragma once
// Reads a workbook back for the tests through python3-openpyxl (tests/tools/read_xlsx.py): a
// reader written apart from the writer catches what the writer's own reading would agree with.
// Debian's python runs it (/usr/bin/python3, where the package installs openpyxl), whatever
// python3 comes first on PATH.
// Without openpyxl the tests skip and say so, except in CI (`CI` set), where they fail.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace corvanta::test_tools {

// The workbook as read_xlsx.py prints it; nullopt after a failure or a skip (the caller returns).
inline std::optional<nlohmann::json> ReadWorkbookBack(const std::filesystem::path& file) {
    const std::string command =
        std::string("/usr/bin/python3 '") + CORVANTA_SOURCE_DIR "/tests/tools/read_xlsx.py' '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run python3";
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, got);
    const int status = pclose(pipe);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 3 || code == 127) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && *ci != '\0') {
            ADD_FAILURE() << "python3-openpyxl is needed to read workbooks back (scripts/install-deps.sh)";
        } else {
            GTEST_LOG_(INFO) << "skipped: python3-openpyxl is not installed (scripts/install-deps.sh installs it)";
        }
        return std::nullopt;
    }
    if (code != 0) {
        ADD_FAILURE() << "the workbook " << file << " could not be read (status " << code << ")";
        return std::nullopt;
    }
    return nlohmann::json::parse(text);
}

}  // namespace corvanta::test_tools

// Reads `file` into `name`, or skips (or fails, in CI) the test when it cannot be read.
#define READ_WORKBOOK_OR_RETURN(name, file)                                             \
    const auto name##Read = ::corvanta::test_tools::ReadWorkbookBack(file);             \
    if (!name##Read) {                                                                  \
        if (!::testing::Test::HasFailure()) GTEST_SKIP() << "python3-openpyxl missing"; \
        return;                                                                         \
    }                                                                                   \
    const nlohmann::json& name = *name##Read
