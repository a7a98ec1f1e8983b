#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

using AtomicFileTest = TempFolderTest;

int ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto path = folder_ / "a.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0x", 8)));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("second\0x", 8));
    EXPECT_EQ(EntriesIn(folder_), 1u);
}

TEST_F(AtomicFileTest, Modes) {
    const auto secret = folder_ / "secret.ini";
    ASSERT_TRUE(WriteFileAtomically(secret, "token", nullptr, /*ownerOnly=*/true));
    EXPECT_EQ(ModeOf(secret), 0600);

    // An existing file keeps its mode; ownerOnly narrows it.
    const auto shared = folder_ / "shared.ini";
    ASSERT_TRUE(WriteFileAtomically(shared, "x"));
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(shared, "y"));
    EXPECT_EQ(ModeOf(shared), 0640);
    ASSERT_TRUE(WriteFileAtomically(shared, "z", nullptr, true));
    EXPECT_EQ(ModeOf(shared), 0600);
}

TEST_F(AtomicFileTest, FailureReportsAndTouchesNothing) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder_ / "missing" / "a.txt", "x", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // The target is a folder: the rename fails and the temporary file goes away.
    const auto target = folder_ / "taken";
    std::filesystem::create_directory(target);
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(target, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(EntriesIn(folder_), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
}  // namespace corvanta
