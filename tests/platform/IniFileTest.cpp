/*
 * Feeds INI text to IniFile and checks what Value finds, what Text writes back after edits, and
 * what Save and Load do with bytes on disk. Lookup follows first-match rules: the first section
 * that fits, then the first key in it. Edits go by the same rules and leave other lines as they
 * were. Text comes out with CRLF endings.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

constexpr const char* kSample =
    "; settings\r\n"
    "[Token]\r\n"
    "  TOKEN  =  abc  \r\n"
    "token=second\r\n"
    "quoted=\" padded \"\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "\r\n"
    "[token]\r\n"
    "other=1\r\n"
    "[cookie]\r\n"
    "cookie=a=1; b=2\r\n";

TEST(IniFileTest, ReadsLikeThePrivateProfileFunctions) {
    IniFile ini;
    ini.LoadText(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"token", "token", "abc"},        // names fold case; blanks trimmed; first key wins
        {"TOKEN", "Quoted", " padded "},  // one pair of matching quotes removed
        {"token", "half", "\"open"},      {"token", "empty", ""},
        {"token", "other", "<none>"},      // only the first matching section counts
        {"cookie", "cookie", "a=1; b=2"},  // the value runs from the first "="
        {"missing", "cookie", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.Value(c.section, c.key, "<none>"), c.expected) << c.section << "/" << c.key;
    }
}

TEST(IniFileTest, RewriteKeepsEverythingElseInPlace) {
    IniFile ini;
    ini.LoadText(kSample);
    // Only the part after "=" is replaced, so the key keeps its case and spacing, and the later
    // duplicate "token=second" stays.
    ini.SetValue("TOKEN", "token", "new");
    // A new key goes after the last filled line of the first matching section, ahead of the blank
    // line that closes it.
    ini.SetValue("token", "added", "x");
    // A section that does not exist yet is appended at the end of the text, with its key below it.
    ini.SetValue("新节", "键", "值");
    ini.RemoveKey("token", "empty");
    EXPECT_EQ(ini.Text(),
              "; settings\r\n"
              "[Token]\r\n"
              "  TOKEN  =new\r\n"
              "token=second\r\n"
              "quoted=\" padded \"\r\n"
              "half=\"open\r\n"
              "added=x\r\n"
              "\r\n"
              "[token]\r\n"
              "other=1\r\n"
              "[cookie]\r\n"
              "cookie=a=1; b=2\r\n"
              "[新节]\r\n"
              "键=值\r\n");
}

TEST(IniFileTest, ValueCannotInjectLines) {
    IniFile ini;
    // The value is cut at its first line break, so what follows can become neither a section nor a
    // key.
    ini.SetValue("token", "token", "abc\r\n[cookie]\r\ncookie=stolen");
    EXPECT_EQ(ini.Value("token", "token"), "abc");
    EXPECT_EQ(ini.Value("cookie", "cookie", "<none>"), "<none>");
    // This key is empty once trimmed, so the call must add no line.
    ini.SetValue("token", " \r\n", "x");
    EXPECT_EQ(ini.Text(), "[token]\r\ntoken=abc\r\n");
}

TEST(IniFileTest, LoadTextAcceptsBomAndBareLineFeeds) {
    IniFile ini;
    ini.LoadText("\xEF\xBB\xBF[a]\nk=v\n");
    EXPECT_EQ(ini.Value("a", "k"), "v");
    EXPECT_EQ(ini.Text(), "[a]\r\nk=v\r\n");
}

using IniFileOnDiskTest = TempFolderTest;

TEST_F(IniFileOnDiskTest, SavesGb18030AndReadsBothEncodings) {
    const auto path = folder_ / "settings.ini";
    IniFile ini;
    EXPECT_FALSE(ini.Load(path));  // missing: empty
    EXPECT_EQ(ini.Text(), "");
    ini.SetValue("免责声明", "用户是否已阅读并同意", "已同意");
    ASSERT_TRUE(ini.Save(path));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes.find("已同意"), std::string::npos);  // not UTF-8 on disk
    // The same three characters as above, at two bytes each in GB18030.
    EXPECT_NE(bytes.find("\xD2\xD1\xCD\xAC\xD2\xE2"), std::string::npos);

    IniFile reread;
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Value("免责声明", "用户是否已阅读并同意"), "已同意");

    ASSERT_TRUE(WriteFileAtomically(path, "\xEF\xBB\xBF[a]\r\nk=中文\r\n"));
    ASSERT_TRUE(reread.Load(path));
    EXPECT_EQ(reread.Value("a", "k"), "中文");

    // The object still holds the last file here; a failed load has to empty it rather than leave
    // old values readable.
    EXPECT_FALSE(reread.Load(folder_));  // a folder is not a readable file
    EXPECT_EQ(reread.Text(), "");
}

}  // namespace
}  // namespace corvanta
