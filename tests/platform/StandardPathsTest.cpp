/*
 * Checks where the program looks for the user's folders and its own, and how file names pass
 * between UTF-8 text and paths. On POSIX the places follow HOME, XDG_CONFIG_HOME and the
 * user-dirs.dirs file; on Windows they are the known folders. The fixture redirects both variables
 * for each test, so results do not depend on the account that runs them.
 */
#include "platform/StandardPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"
#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

// Points HOME and XDG_CONFIG_HOME into the test's folder and restores them afterwards.
class StandardPathsTest : public TempFolderTest {
protected:
    // The base class goes first because it provides folder_, which becomes HOME. The old values
    // are saved before anything is changed.
    void SetUp() override {
        TempFolderTest::SetUp();
        home_ = test::Environment("HOME");
        config_ = test::Environment("XDG_CONFIG_HOME");
        test::SetEnvironment("HOME", folder_.string());
        test::UnsetEnvironment("XDG_CONFIG_HOME");
    }
    // Runs in reverse: the variables are put back before the base class cleans up, so they never
    // point into a folder that is gone.
    void TearDown() override {
        Restore("HOME", home_);
        Restore("XDG_CONFIG_HOME", config_);
        TempFolderTest::TearDown();
    }

private:
    // An empty slot means the variable was not set. It is then removed again, since setting it to
    // "" would be a different state.
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            test::SetEnvironment(name, *slot);
        } else {
            test::UnsetEnvironment(name);
        }
    }
    std::optional<std::string> home_, config_;
};

TEST_F(StandardPathsTest, FallbacksUnderHome) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the checks below are compiled on Windows but not run.
    GTEST_SKIP() << "XDG folders are POSIX; KnownFolders checks the Windows ones";
#endif
    EXPECT_EQ(DocumentsDir(), folder_ / "Documents");
    EXPECT_EQ(DesktopDir(), folder_ / "Desktop");
    EXPECT_EQ(UserConfigDir(), folder_ / ".config" / "corvanta");
    // A relative value is treated as if it were unset, so the folder stays under HOME.
    test::SetEnvironment("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(UserConfigDir(), folder_ / ".config" / "corvanta");
    EXPECT_FALSE(ProgramDir().empty());
}

TEST_F(StandardPathsTest, UserDirsFile) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG folders are POSIX; KnownFolders checks the Windows ones";
#endif
    const auto config = folder_ / "cfg";
    std::filesystem::create_directories(config);
    test::SetEnvironment("XDG_CONFIG_HOME", config.string());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read. It covers a comment line, an absolute path, and one where $HOME must
    // expand to folder_.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                "XDG_DESKTOP_DIR=\"/srv/桌面\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
    EXPECT_EQ(DocumentsDir(), folder_ / "文档");
    EXPECT_EQ(DesktopDir(), std::filesystem::path("/srv/桌面"));
    EXPECT_EQ(UserConfigDir(), config / "corvanta");
}

TEST_F(StandardPathsTest, KnownFolders) {
#ifndef _WIN32
    GTEST_SKIP() << "Windows known folders";
#else
    // Settings roam with the profile; the program's data stays on the machine.
    EXPECT_EQ(UserConfigDir(), PathFromUtf8(test::Environment("APPDATA").value_or("?")) / "corvanta");
    EXPECT_EQ(UserDataDir(), PathFromUtf8(test::Environment("LOCALAPPDATA").value_or("?")) / "corvanta");
    EXPECT_TRUE(std::filesystem::is_directory(DocumentsDir())) << DocumentsDir();
    EXPECT_TRUE(std::filesystem::exists(ProgramDir() / "platform_tests.exe")) << ProgramDir();
#endif
}

TEST_F(StandardPathsTest, FolderWritableAndTextPaths) {
    EXPECT_TRUE(FolderWritable(folder_));
    EXPECT_FALSE(FolderWritable(folder_ / "absent"));
    // The check leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder_));

    // A Chinese name made from UTF-8 text is that name on disk and reads back as the same text.
    const std::string name = "店铺采集-2026年.csv";
    ASSERT_TRUE(WriteFileAtomically(folder_ / PathFromUtf8(name), "rows"));
    // The folder was empty a moment ago, so its first entry is the file just written.
    const auto entry = *std::filesystem::directory_iterator(folder_);
    EXPECT_EQ(Utf8FromPath(entry.path().filename()), name);
    // Looks at the name without Utf8FromPath; two conversions wrong in matching ways would pass
    // the check above.
    EXPECT_TRUE(entry.path().filename().u8string() == u8"店铺采集-2026年.csv");
}

}  // namespace
}  // namespace corvanta
