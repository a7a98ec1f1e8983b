/*
 * Checks the two settings classes against real INI files in a temporary folder: one holds the
 * disclaimer answer, the other the token and cookie. Writing one value must keep the rest of the
 * file, and a path that is not a readable file gives defaults and refuses writes. Without an
 * explicit path, environment variables can choose the file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/DisclaimerSettings.h"
#include "platform/ProgramSettings.h"
#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

using SettingsTest = TempFolderTest;

TEST_F(SettingsTest, DisclaimerAnswer) {
    DisclaimerSettings settings(folder_ / "Documents" / "免责声明.ini");
    // With no file there, the answer reads as "not read" and does not count as agreement.
    EXPECT_EQ(settings.Answer(), "未阅读");
    EXPECT_FALSE(settings.Agreed());
    // The Documents folder may not exist yet.
    ASSERT_TRUE(settings.WriteAnswer("不同意"));
    EXPECT_EQ(settings.Answer(), "不同意");
    EXPECT_FALSE(settings.Agreed());
    ASSERT_TRUE(settings.WriteAnswer("已同意"));
    EXPECT_TRUE(settings.Agreed());
    // Begins with the agreeing text but is longer, so a prefix match would wrongly pass.
    ASSERT_TRUE(settings.WriteAnswer("已同意了"));
    EXPECT_FALSE(settings.Agreed());  // only the exact text counts
}

TEST_F(SettingsTest, DisclaimerKeepsOtherContentAndReadsGbk) {
    const auto path = folder_ / "免责声明.ini";
    // "[免责声明]" / "用户是否已阅读并同意=已同意" in code page 936, plus a foreign key.
    const std::string gbk =
        "[\xC3\xE2\xD4\xF0\xC9\xF9\xC3\xF7]\r\n"
        "\xD3\xC3\xBB\xA7\xCA\xC7\xB7\xF1\xD2\xD1\xD4\xC4\xB6\xC1\xB2\xA2\xCD\xAC\xD2\xE2="
        "\xD2\xD1\xCD\xAC\xD2\xE2\r\n"
        "other=keep\r\n";
    ASSERT_TRUE(WriteFileAtomically(path, gbk));
    DisclaimerSettings settings(path);
    EXPECT_TRUE(settings.Agreed());
    ASSERT_TRUE(settings.WriteAnswer("不同意"));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    // Changing the answer must carry foreign keys over into the rewritten file.
    EXPECT_NE(bytes.find("other=keep"), std::string::npos);
    EXPECT_EQ(settings.Answer(), "不同意");
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNeitherWaitedOnNorReplaced) {
#ifndef _WIN32
    // A FIFO would block a reader forever; a folder cannot be read either.
    const auto fifo = folder_ / "cofig.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ProgramSettings program(fifo);
    EXPECT_EQ(program.Token(), "");
    EXPECT_FALSE(program.SetToken("t"));
    // Swapping in a new file would turn the FIFO into a regular one, so the write has to be
    // refused before that.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
#endif

    const auto folder = folder_ / "免责声明.ini";
    std::filesystem::create_directory(folder);
    DisclaimerSettings disclaimer(folder);
    EXPECT_EQ(disclaimer.Answer(), "未阅读");
    EXPECT_FALSE(disclaimer.WriteAnswer("已同意"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(SettingsTest, ProgramSettingsAreOwnerOnly) {
    const auto path = folder_ / "cofig.ini";
    ProgramSettings settings(path);
    EXPECT_EQ(settings.Token(), "");
    EXPECT_EQ(settings.Cookie(), "");
    ASSERT_TRUE(settings.SetToken("tok-1"));
    // The value holds "=", ";" and a non-ASCII character, each of which must survive the round
    // trip through the file.
    ASSERT_TRUE(settings.SetCookie("a=1; KS-CSRF-Token=x; b=中"));
    // The second token write comes after the cookie to show that it replaces the token alone.
    ASSERT_TRUE(settings.SetToken("tok-2"));
    EXPECT_EQ(settings.Token(), "tok-2");
    EXPECT_EQ(settings.Cookie(), "a=1; KS-CSRF-Token=x; b=中");
    // Checked after three writes, so a rewrite must not loosen the access rights either.
    EXPECT_TRUE(test::IsOwnerOnly(path));
    // A new object has nothing in memory, so this value comes from the file.
    EXPECT_EQ(ProgramSettings(path).Token(), "tok-2");
}

TEST_F(SettingsTest, DefaultPathsFollowTheEnvironment) {
    const auto ini = (folder_ / "x.ini").string();
    test::SetEnvironment("CORVANTA_CONFIG_INI", ini);
    test::SetEnvironment("CORVANTA_DISCLAIMER_INI", ini);
    EXPECT_EQ(ProgramSettings().Path(), ini);
    EXPECT_EQ(DisclaimerSettings().Path(), ini);
    // Both variables are removed before the default names are checked, so that they cannot supply
    // the path, and so that later tests in this process do not inherit them.
    test::UnsetEnvironment("CORVANTA_CONFIG_INI");
    test::UnsetEnvironment("CORVANTA_DISCLAIMER_INI");
    EXPECT_EQ(ProgramSettings::DefaultPath().filename(), "cofig.ini");
    EXPECT_EQ(DisclaimerSettings::DefaultPath().filename(), "免责声明.ini");
}

}  // namespace
}  // namespace corvanta
