#include "platform/StandardPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>

#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

// Points HOME and XDG_CONFIG_HOME into the test's folder and restores them afterwards.
class StandardPathsTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        Save("HOME", home_);
        Save("XDG_CONFIG_HOME", config_);
        setenv("HOME", folder_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        Restore("HOME", home_);
        Restore("XDG_CONFIG_HOME", config_);
        TempFolderTest::TearDown();
    }

private:
    static void Save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = getenv(name)) slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            setenv(name, slot->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> home_, config_;
};

TEST_F(StandardPathsTest, FallbacksUnderHome) {
    EXPECT_EQ(DocumentsDir(), folder_ / "Documents");
    EXPECT_EQ(DesktopDir(), folder_ / "Desktop");
    EXPECT_EQ(UserConfigDir(), folder_ / ".config" / "corvanta");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(UserConfigDir(), folder_ / ".config" / "corvanta");
    EXPECT_FALSE(ProgramDir().empty());
}

TEST_F(StandardPathsTest, UserDirsFile) {
    const auto config = folder_ / "cfg";
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                "XDG_DESKTOP_DIR=\"/srv/桌面\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
    EXPECT_EQ(DocumentsDir(), folder_ / "文档");
    EXPECT_EQ(DesktopDir(), std::filesystem::path("/srv/桌面"));
    EXPECT_EQ(UserConfigDir(), config / "corvanta");
}

}  // namespace
}  // namespace corvanta
